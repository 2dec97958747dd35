// Commands that read files or call the shell, run away from the windows' thread: their
// answers come back through the desktop, and a call that stalls cannot hold the page.
#include "bridge/background_calls.hpp"

#include <future>
#include <thread>

#include "host/host.hpp"
#include "testing/host_fixture.hpp"

using namespace nimbrel;
using namespace std::chrono_literals;

namespace {

// Services whose launches and icons wait at a gate until the test opens it, as a hung
// network mount would, and which note the thread each call ran on.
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

    Result<std::filesystem::path> user_data_root() override { return m_inner.user_data_root(); }
    Result<void> random_bytes(std::span<std::uint8_t> out) override { return m_inner.random_bytes(out); }
    Result<platform::RgbaImage> file_icon(std::string_view) override
    {
        wait();
        return error("no icon");
    }
    Result<void> launch(std::string_view) override
    {
        wait();
        return success();
    }
    Result<void> open_folder(const std::filesystem::path& folder) override { return m_inner.open_folder(folder); }
    std::optional<std::string> display_name(std::string_view) override { return std::nullopt; }

private:
    void wait()
    {
        {
            std::lock_guard lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        }
        m_opened.wait();
    }

    platform::FakeServices m_inner;
    std::atomic<bool> m_open{false};
    std::promise<void> m_gate;
    std::shared_future<void> m_opened = m_gate.get_future().share();
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

class Background : public nimbrel::testing::HostFixture {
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

    // Runs the answers that worker threads hand back, once they have.
    void take_answers(std::size_t expected)
    {
        for (int round = 0; round < 100 && desktop.deliveries.size() < expected; ++round) {
            desktop.wait_for_task(50ms);
            desktop.run_tasks();
        }
    }

    bridge::PageProtocol protocol{desktop, [](std::string_view, std::string_view) { return bridge::Answer{}; }};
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

TEST_F(Background, AStalledCallIsAnsweredAtTheLimitAndItsLateResultDropped)
{
    GatedServices gated(root.path());
    bridge::BackgroundCalls calls(desktop, {gated, state.icon_memo()}, {1000ms, 2});
    protocol.run_in_background(&calls);

    invoke(protocol, 1, "launch_path", "/mnt/hung/app");
    invoke(protocol, 2, "get_icon", "/mnt/hung/icon");
    // Two calls hang already: a third is refused rather than start one more thread.
    invoke(protocol, 3, "get_icon", "/mnt/hung/other");
    ASSERT_EQ(desktop.deliveries.size(), 1u);
    EXPECT_EQ(desktop.deliveries[0].message_json,
              R"({"type":"answer","later":3,"ok":false,"error":"Reading /mnt/hung/other took too long"})");

    EXPECT_EQ(desktop.run_tasks(999ms), 0u);
    EXPECT_EQ(desktop.run_tasks(1ms), 2u);
    ASSERT_EQ(desktop.deliveries.size(), 3u);
    EXPECT_EQ(desktop.deliveries[1].message_json,
              R"({"type":"answer","later":1,"ok":false,"error":"Could not launch /mnt/hung/app"})");
    EXPECT_EQ(desktop.deliveries[2].message_json,
              R"({"type":"answer","later":2,"ok":false,"error":"Reading /mnt/hung/icon took too long"})");

    // The mount comes back: the late results reach the windows' thread and go no further.
    gated.open_gate();
    std::size_t late = 0;
    for (int round = 0; round < 100 && late < 2; ++round) {
        desktop.wait_for_task(50ms);
        late += desktop.run_tasks();
    }
    EXPECT_EQ(late, 2u);
    EXPECT_EQ(desktop.deliveries.size(), 3u) << "one answer per call";
    for (const auto thread : gated.threads()) EXPECT_NE(thread, std::this_thread::get_id());

    // With the stalled calls done, calls start again.
    invoke(protocol, 4, "get_icon", "/home/icon");
    take_answers(4);
    ASSERT_EQ(desktop.deliveries.size(), 4u);
    EXPECT_TRUE(desktop.deliveries[3].message_json.starts_with(R"({"type":"answer","later":4,"ok":true,)"));
}

}  // namespace
