// The cost of a command through the bridge against a command that does nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bridge/background_calls.hpp"
#include "bridge/commands.hpp"
#include "bridge/protocol.hpp"
#include "config/json_form.hpp"
#include "placement/orb_windows.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_services.hpp"

using namespace nimbrel;

namespace {

// A full ring with folders three levels deep: 12 + 36 + 108 entries.
config::Ring full_tree(int level = 1)
{
    config::Ring ring;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "entry-" + std::to_string(level) + "-" + std::to_string(i);
        if (level < 3 && i < 3)
            ring.push_back(config::MenuItem{id, "Folder", std::nullopt, config::Folder{full_tree(level + 1)}});
        else
            ring.push_back(config::MenuItem{id, "Program " + std::to_string(i), std::nullopt,
                                            config::Shortcut{"/usr/share/applications/program-" + id + ".desktop"}});
    }
    return ring;
}

constexpr const char* icon_path = "/bench/icon.png";
constexpr const char* icon_args = R"({"path":"/bench/icon.png"})";

struct Desk {
    Desk()
    {
        std::string pattern = "/tmp/nimbrel-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        services = std::make_unique<platform::FakeServices>(root);
        config::AppConfig config;
        config.hubs.push_back(config::Hub{"hub", "Hub", 0.5, 0.5, 0, full_tree()});
        state = std::make_unique<state::AppState>(config);
        app = std::make_unique<state::App>(state::App{*state, desktop, *services});
        (void)placement::ensure_orb_window(*app, config.hubs[0]);
        items_args =
            R"({"id":"hub","items":)" + config::write_json(config::to_json(full_tree()), config::Layout::compact) + "}";
        // The icon's cache file, written long ago as nearly every one was: one written
        // this moment is read again until it has been still for a few seconds.
        (void)bridge::dispatch(*app, "get_icon", config::read_json(icon_args).value());
        std::filesystem::last_write_time(root / "Nimbrel" / "icons" / (platform::sha256_hex(icon_path) + ".png"),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ~Desk() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    platform::FakeDesktop desktop;
    std::unique_ptr<platform::FakeServices> services;
    std::unique_ptr<state::AppState> state;
    std::unique_ptr<state::App> app;
    std::string items_args;
};

Desk& desk()
{
    static Desk instance;
    return instance;
}

// A call as the protocol makes it: its arguments read, the command run, its answer written.
void run(benchmark::State& state, const char* name, const std::string& args_json)
{
    auto& d = desk();
    for (auto _ : state) {
        const auto args = config::read_json(args_json);
        const auto answer = bridge::dispatch(*d.app, name, *args);
        benchmark::DoNotOptimize(answer ? config::write_json(*answer, config::Layout::compact) : answer.error());
        d.desktop.broadcasts.clear();
        d.desktop.calls.clear();
    }
}

void BM_DispatchNoOp(benchmark::State& state)
{
    run(state, "max_per_ring", "{}");
}
void BM_DispatchGetConfig(benchmark::State& state)
{
    run(state, "get_config", "{}");
}
void BM_DispatchDragOrb(benchmark::State& state)
{
    run(state, "drag_orb", R"({"id":"hub"})");
}
void BM_DispatchSetHubItems(benchmark::State& state)
{
    run(state, "set_hub_items", desk().items_args);
}

// A cached icon answered on the calling thread, and the same as pages now get it: on a
// thread of its own, its answer handed back through the desktop's queue. The difference
// is what keeping file reads away from the windows' thread costs per call.
void BM_IconOnTheCallingThread(benchmark::State& state)
{
    run(state, "get_icon", icon_args);
}
void BM_IconInTheBackground(benchmark::State& state)
{
    using namespace std::chrono_literals;
    auto& d = desk();
    bridge::PageProtocol protocol(
        d.desktop, [](std::string_view, const config::Json&) { return Result<config::Json>(config::Json(nullptr)); });
    bridge::BackgroundCalls calls(d.desktop, {*d.services, d.state->icon_memo()}, {});
    const bridge::Command& command = *bridge::find_command("get_icon");
    for (auto _ : state) {
        std::string reply;
        calls.start(command, config::read_json(icon_args).value(), protocol.answer_later("orb-hub", 1, reply));
        while (d.desktop.deliveries.empty()) {
            d.desktop.wait_for_task(1s);
            d.desktop.run_tasks();
        }
        // The time limit's own task, long since moot.
        d.desktop.run_tasks(1h);
        d.desktop.deliveries.clear();
    }
}

}  // namespace

BENCHMARK(BM_IconOnTheCallingThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconInTheBackground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatchNoOp);
BENCHMARK(BM_DispatchGetConfig);
BENCHMARK(BM_DispatchDragOrb);
BENCHMARK(BM_DispatchSetHubItems)->Unit(benchmark::kMicrosecond);
