// Commands that read files or call the shell, run away from the windows' thread: their
// answers come back through the desktop, and a call that stalls cannot hold the page.
#include "bridge/background_calls.hpp"

#include <future>
#include <thread>

#include "host/host.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using namespace std::chrono_literals;

namespace {

// Services whose launches and icons wait at a gate until the test opens it, as a hung
// network mount would, for paths under /mnt/hung; other paths answer at once. They note
// the thread each stalled call ran on, and what was launched.
class GatedServices final : public platform::Services {
public:
    explicit GatedServices(std::filesystem::path root) : m_inner(std::move(root)) {}
    ~GatedServices() { open_gate(); }

    void open_gate()
    {
        if (!m_open.exchange(true)) m_gate.set_value();
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    // Waits (for real) until `count` calls in all have reached the gate.
    void wait_for_stalled(std::size_t count) const
    {
        for (int round = 0; round < 1000 && threads().size() < count; ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> launched() const
    {
        std::lock_guard lock(m_mutex);
        return m_launched;
    }

    Result<std::filesystem::path> user_data_root() override { return m_inner.user_data_root(); }
    Result<void> random_bytes(std::span<std::uint8_t> out) override { return m_inner.random_bytes(out); }
    Result<platform::RgbaImage> file_icon(std::string_view path) override
    {
        wait(path);
        return error("no icon");
    }
    Result<void> launch(std::string_view path) override
    {
        wait(path);
        return note_launch(path);
    }
    // As a real system parts them: the reading stalls, the start does not.
    Result<StartLaunch> prepare_launch(std::string_view path) override
    {
        wait(path);
        return StartLaunch([this, path = std::string(path)] { return note_launch(path); });
    }
    Result<void> open_folder(const std::filesystem::path& folder) override { return m_inner.open_folder(folder); }
    std::optional<std::string> display_name(std::string_view) override { return std::nullopt; }

private:
    void wait(std::string_view path)
    {
        if (!path.starts_with("/mnt/hung")) return;
        {
            std::lock_guard lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        }
        m_opened.wait();
    }
    Result<void> note_launch(std::string_view path)
    {
        std::lock_guard lock(m_mutex);
        m_launched.emplace_back(path);
        return success();
    }

    platform::FakeServices m_inner;
    std::atomic<bool> m_open{false};
    std::promise<void> m_gate;
    std::shared_future<void> m_opened = m_gate.get_future().share();
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    std::vector<std::string> m_launched;
};

class Background : public nimbrel::testing::CoreFixture {
protected:
    void SetUp() override
    {
        platform::WindowSpec pie;
        pie.label = "pie";
        pie.inner_width = pie.inner_height = 100;
        ASSERT_TRUE(desktop.create_window(pie));
    }

    std::string invoke(bridge::PageProtocol& protocol, int id, const char* command, const char* path)
    {
        const std::string request = R"({"id":)" + std::to_string(id) + R"(,"kind":"invoke","body":{"cmd":")" + command +
                                    R"(","args":{"path":")" + path + R"("}}})";
        return protocol.handle({"pie", "nimbrel://app/index.html", true, request});
    }

    // Runs the answers that worker threads hand back, once they have, until five seconds
    // pass with none.
    void take_answers(std::size_t expected)
    {
        for (int idle = 0; idle < 100 && desktop.deliveries.size() < expected;) {
            if (!desktop.wait_for_task(50ms)) ++idle;
            desktop.run_tasks();
        }
    }

    bridge::PageProtocol protocol{
        desktop, [](std::string_view, const config::Json&) { return Result<config::Json>(config::Json(nullptr)); }};
};

TEST_F(Background, FileAndShellCommandsAnswerLaterThroughTheWindowsThread)
{
    host::Host the_host(state, desktop, services);
    services.fail("launch");
    const auto ask = [&](int id, const char* command, const char* path) {
        const std::string request = R"({"id":)" + std::to_string(id) + R"(,"kind":"invoke","body":{"cmd":")" + command +
                                    R"(","args":{"path":")" + path + R"("}}})";
        return the_host.on_page_message({"pie", "nimbrel://app/index.html", true, request});
    };
    EXPECT_EQ(ask(1, "get_icon", "/x"), R"({"type":"answer","id":1,"ok":true,"later":1})");
    EXPECT_EQ(ask(2, "launch_path", "/y"), R"({"type":"answer","id":2,"ok":true,"later":2})");
    EXPECT_EQ(ask(3, "shortcut_meta", ""), R"({"type":"answer","id":3,"ok":true,"later":3})");
    EXPECT_TRUE(desktop.deliveries.empty()) << "answers wait for the windows' thread";

    take_answers(3);
    ASSERT_EQ(desktop.deliveries.size(), 3u);
    std::map<std::string, std::string> by_later;
    for (const auto& delivery : desktop.deliveries) {
        EXPECT_EQ(delivery.label, "pie");
        const auto message = config::read_json(delivery.message_json).value();
        by_later[message["later"].dump()] = delivery.message_json;
    }
    EXPECT_TRUE(by_later["1"].starts_with(R"({"type":"answer","later":1,"ok":true,"value":"data:image/png;base64,)"));
    EXPECT_EQ(by_later["2"], R"({"type":"answer","later":2,"ok":false,"error":"Could not launch /y"})");
    EXPECT_EQ(by_later["3"], R"({"type":"answer","later":3,"ok":false,"error":"Empty path"})");

    // Commands that change the configuration still answer at once.
    EXPECT_EQ(config::read_json(ask(4, "max_per_ring", "")).value()["value"], 12);
}

TEST_F(Background, AStalledCallIsAnsweredAtTheLimitAndNeverActsAfterwards)
{
    GatedServices gated(root.path());
    bridge::BackgroundCalls calls(desktop, {gated, state.icon_memo()}, {1000ms, 2, 16});
    protocol.run_in_background(&calls);

    invoke(protocol, 1, "launch_path", "/mnt/hung/app");
    invoke(protocol, 2, "get_icon", "/mnt/hung/icon");
    gated.wait_for_stalled(2);
    EXPECT_EQ(desktop.run_tasks(999ms), 0u);
    EXPECT_EQ(desktop.run_tasks(1ms), 2u);
    ASSERT_EQ(desktop.deliveries.size(), 2u);
    EXPECT_EQ(desktop.deliveries[0].message_json,
              R"({"type":"answer","later":1,"ok":false,"error":"Could not launch /mnt/hung/app"})");
    EXPECT_EQ(desktop.deliveries[1].message_json,
              R"({"type":"answer","later":2,"ok":false,"error":"Reading /mnt/hung/icon took too long"})");

    // A path whose call hangs is refused at once; any other is served.
    invoke(protocol, 3, "get_icon", "/mnt/hung/icon");
    ASSERT_EQ(desktop.deliveries.size(), 3u);
    EXPECT_EQ(desktop.deliveries[2].message_json,
              R"({"type":"answer","later":3,"ok":false,"error":"Reading /mnt/hung/icon took too long"})");
    invoke(protocol, 4, "launch_path", "/home/app");
    take_answers(4);
    ASSERT_EQ(desktop.deliveries.size(), 4u);
    EXPECT_EQ(desktop.deliveries[3].message_json, R"({"type":"answer","later":4,"ok":true,"value":null})");

    // The mount comes back: the late results reach the windows' thread and go no further,
    // and the launch the page was told had failed does not happen.
    gated.open_gate();
    std::size_t late = 0;
    for (int round = 0; round < 100 && late < 2; ++round) {
        desktop.wait_for_task(50ms);
        late += desktop.run_tasks();
    }
    EXPECT_EQ(late, 2u);
    EXPECT_EQ(desktop.deliveries.size(), 4u) << "one answer per call";
    EXPECT_EQ(gated.launched(), std::vector<std::string>{"/home/app"});
    for (const auto thread : gated.threads()) EXPECT_NE(thread, std::this_thread::get_id());

    // With the stalled calls done, their paths are served again.
    invoke(protocol, 5, "get_icon", "/mnt/hung/icon");
    take_answers(5);
    ASSERT_EQ(desktop.deliveries.size(), 5u);
    EXPECT_TRUE(desktop.deliveries[4].message_json.starts_with(R"({"type":"answer","later":5,"ok":true,)"));
}

TEST_F(Background, HealthyCallsWaitForAWorkerInsteadOfBeingRefused)
{
    GatedServices gated(root.path());
    bridge::BackgroundCalls calls(desktop, {gated, state.icon_memo()}, {1000ms, 2, 16});
    protocol.run_in_background(&calls);

    // Many at once, far more than there are workers: every one is answered with its icon.
    constexpr int many = 300;
    for (int id = 1; id <= many; ++id) invoke(protocol, id, "get_icon", ("/home/icon" + std::to_string(id)).c_str());
    take_answers(many);
    ASSERT_EQ(desktop.deliveries.size(), std::size_t{many});
    for (const auto& delivery : desktop.deliveries)
        EXPECT_NE(delivery.message_json.find(R"("ok":true,"value":"data:image/png;base64,)"), std::string::npos)
            << delivery.message_json;
    desktop.run_tasks(1000ms);
    EXPECT_EQ(desktop.deliveries.size(), std::size_t{many}) << "the limit of an answered call adds nothing";

    // Sixteen calls hang on a stalled mount, each on its own path: launches and icons
    // elsewhere go on as before.
    // They hang two at a time, one for each worker, each replaced at its limit.
    for (int i = 0; i < 16; ++i) {
        invoke(protocol, many + 1 + i, "launch_path", ("/mnt/hung/app" + std::to_string(i)).c_str());
        if (i % 2 == 1) {
            gated.wait_for_stalled(static_cast<std::size_t>(i + 1));
            desktop.run_tasks(1000ms);
            EXPECT_EQ(desktop.deliveries.size(), std::size_t(many + i + 1));
        }
    }
    ASSERT_EQ(desktop.deliveries.size(), std::size_t{many + 16});
    invoke(protocol, many + 17, "launch_path", "/home/app");
    invoke(protocol, many + 18, "get_icon", "/home/icon");
    take_answers(many + 18);
    ASSERT_EQ(desktop.deliveries.size(), std::size_t{many + 18});
    for (std::size_t i = many + 16; i < many + 18; ++i)
        EXPECT_NE(desktop.deliveries[i].message_json.find(R"("ok":true)"), std::string::npos)
            << desktop.deliveries[i].message_json;
    EXPECT_EQ(gated.launched(), std::vector<std::string>{"/home/app"});

    // The mount answers; the hung calls end before their services do.
    gated.open_gate();
    std::size_t late = 0;
    for (int round = 0; round < 100 && late < 16; ++round) {
        desktop.wait_for_task(50ms);
        late += desktop.run_tasks();
    }
    EXPECT_EQ(late, 16u);
    EXPECT_EQ(gated.launched(), std::vector<std::string>{"/home/app"}) << "no launch after its failure was told";
}

}  // namespace
