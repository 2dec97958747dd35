// The scripted desktop keeps the same promises as the real ones, so that what the core
// tests on it holds on a screen too.
#include "platform/desktop_contract.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace nimbrel::platform::contract {
namespace {

// Two monitors side by side, the second higher up, both at the harness's scale.
template <int ScaleTenths>
class FakeHarness {
public:
    static constexpr const char* name = ScaleTenths == 10 ? "Scale1" : "Scale1_5";
    FakeHarness()
    {
        m_desktop.set_monitors({{{0, 0, 2880, 1620}, scale()}, {{2880, -200, 1920, 1080}, scale()}}, 0);
        m_desktop.set_cursor({3000, -100});
    }
    std::optional<std::string> skip_reason() const { return std::nullopt; }
    Desktop& desktop() { return m_desktop; }
    double scale() const { return ScaleTenths / 10.0; }
    // Everything the fake does is done by the time a call returns.
    bool eventually(const std::function<bool()>& done) { return done(); }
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
    bool pages_ready(const std::vector<std::string>&) const { return true; }
    std::vector<Heard> heard(std::string_view label) const
    {
        std::vector<Heard> heard;
        if (const auto* window = m_desktop.window(label))
            for (const auto& sent : window->heard) heard.push_back({sent.event, sent.payload_json});
        return heard;
    }

private:
    FakeDesktop m_desktop;
};

using Harnesses = testing::Types<FakeHarness<10>, FakeHarness<15>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, DesktopContract, Harnesses, HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract
