// The scripted desktop keeps the same promises as the real ones, so that what the core
// tests on it holds on a screen too.
#include <thread>

#include "platform/desktop_contract.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "testing/host_stand_in.hpp"

namespace nimbrel::platform::contract {
namespace {

// Two monitors side by side, the second higher up, both at the harness's scale. Pages
// load, and tasks fall due, only as the test waits, as on a real desktop.
template <int ScaleTenths>
class FakeHarness {
public:
    static constexpr const char* name = ScaleTenths == 10 ? "Scale1" : "Scale1_5";
    FakeHarness()
    {
        m_desktop.set_monitors({{{0, 0, 2880, 1620}, scale()}, {{2880, -200, 1920, 1080}, scale()}}, 0);
        m_desktop.set_cursor({3000, -100});
        m_desktop.set_page_loading(FakeDesktop::PageLoading::when_told);
    }
    std::optional<std::string> skip_reason() const { return std::nullopt; }
    Desktop& desktop() { return m_desktop; }
    double scale() const { return ScaleTenths / 10.0; }
    // Each round loads the pages and moves the desktop's clock on by 10 ms, up to five
    // seconds of it; work from other threads gets a moment of real time to arrive.
    bool eventually(const std::function<bool()>& done)
    {
        for (int round = 0; round < 500; ++round) {
            if (done()) return true;
            m_desktop.load_pages();
            m_desktop.run_tasks(std::chrono::milliseconds(10));
            if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool visible(std::string_view label) const
    {
        const auto* window = m_desktop.window(label);
        return window && window->visible;
    }
    bool focused(std::string_view label) const
    {
        const auto* window = m_desktop.window(label);
        return window && window->focused;
    }
    bool pages_ready(const std::vector<std::string>&)
    {
        m_desktop.load_pages();
        return true;
    }
    std::vector<Heard> heard(std::string_view label) const
    {
        std::vector<Heard> heard;
        if (const auto* window = m_desktop.window(label))
            for (const auto& sent : window->heard) heard.push_back({sent.event, sent.payload_json});
        return heard;
    }
    std::vector<std::string> delivered(std::string_view label) const
    {
        const auto* window = m_desktop.window(label);
        return window ? window->delivered : std::vector<std::string>{};
    }
    void request_close(std::string_view label) { m_desktop.user_close(label); }
    void when_pressed(std::function<void(std::string_view)> pressed) { m_host.when_pressed(std::move(pressed)); }
    bool press(const KeyCombination& combination) { return m_desktop.press(combination, m_host); }
    std::optional<std::string> focus_elsewhere()
    {
        m_desktop.focus_elsewhere();
        return std::nullopt;
    }
    bool focused_elsewhere() const { return m_desktop.focused_elsewhere(); }

private:
    FakeDesktop m_desktop;
    nimbrel::doubles::HostStandIn m_host;
};

using Harnesses = testing::Types<FakeHarness<10>, FakeHarness<15>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, DesktopContract, Harnesses, HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract
