#pragma once

// The Win32 desktop with page views of the tests' own, on the display Wine draws to.
// The run's scale comes from the prefix's LogPixels, which the test command sets and
// names in NIMBREL_TEST_SCALE.

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/desktop_contract.hpp"
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/desktop/win32_desktop.hpp"
#include "platform/win32/handle.hpp"
#include "testing/host_stand_in.hpp"
#include "win32/fake_page_views.hpp"

namespace nimbrel::platform::win32::testing {

inline double run_scale()
{
    // An unset variable gives 0.0, which matches neither 1.0 nor 1.5, so both harnesses then
    // report a reason to skip.
    const char* given = std::getenv("NIMBREL_TEST_SCALE");
    return given ? std::atof(given) : 0.0;
}

// Drives the message loop and makes pending views until `done` holds or time runs out.
inline bool pump_until(Win32Desktop& desktop, FakePageViews& views, const std::function<bool()>& done,
                       std::chrono::milliseconds patience = std::chrono::seconds(3))
{
    // The steady clock keeps the deadline unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        views.make_pending();
        desktop.pump();
        // Checked before the deadline, so even zero patience gets one full round of making views
        // and pumping.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Presses reach what the test says the host does.
template <int ScaleTenths>
class Win32Harness {
public:
    // Only 10 is told apart; another value than 10 or 15 would also be called Scale1_5.
    static constexpr const char* name = ScaleTenths == 10 ? "Scale1" : "Scale1_5";
    Win32Harness() { m_desktop.set_events(m_host); }

    std::optional<std::string> skip_reason() const
    {
        // The tolerance absorbs floating-point error: a run at 1.5 skips the harness for 10, as
        // 0.5 exceeds 0.01, and runs the one for 15.
        if (std::abs(run_scale() - scale()) > 0.01)
            return "this run's prefix is at scale " + std::to_string(run_scale());
        return std::nullopt;
    }
    Desktop& desktop() { return m_desktop; }
    Win32Desktop& win32() { return m_desktop; }
    FakePageViews& views() { return m_views; }
    double scale() const { return ScaleTenths / 10.0; }
    bool eventually(const std::function<bool()>& done) { return pump_until(m_desktop, m_views, done); }
    bool visible(std::string_view label)
    {
        HWND window = m_desktop.window_handle(label);
        return window && ::IsWindowVisible(window);
    }
    bool focused(std::string_view label)
    {
        HWND window = m_desktop.window_handle(label);
        return window && ::GetForegroundWindow() == window;
    }
    bool pages_ready(const std::vector<std::string>& labels)
    {
        return eventually([&] {
            for (const auto& label : labels) {
                // Looked up afresh in each round, because a view may appear or come alive between
                // two rounds.
                auto view = m_views.view(m_desktop.window_handle(label));
                if (!view || !view->alive) return false;
            }
            return true;
        });
    }
    std::vector<contract::Heard> heard(std::string_view label)
    {
        std::vector<contract::Heard> heard;
        auto view = m_views.view(m_desktop.window_handle(label));
        if (!view) return heard;
        for (const auto& text : view->posted) {
            // The false turns exceptions off: text that is not JSON comes back as a discarded
            // value and is skipped.
            const auto message = nlohmann::ordered_json::parse(text, nullptr, false);
            if (message.is_discarded() || message.value("type", "") != "event") continue;
            heard.push_back({message.value("name", ""), message["payload"].dump()});
        }
        return heard;
    }
    std::vector<std::string> delivered(std::string_view label)
    {
        std::vector<std::string> delivered;
        auto view = m_views.view(m_desktop.window_handle(label));
        if (!view) return delivered;
        for (const auto& text : view->posted) {
            const auto message = nlohmann::ordered_json::parse(text, nullptr, false);
            // The complement of heard(): answers and other non-event messages, kept as their exact
            // text.
            if (!message.is_discarded() && message.value("type", "") != "event") delivered.push_back(text);
        }
        return delivered;
    }
    // SendMessageW returns only after the window has handled WM_CLOSE, so the result can be
    // checked without pumping.
    void request_close(std::string_view label) { ::SendMessageW(m_desktop.window_handle(label), WM_CLOSE, 0, 0); }
    void when_pressed(std::function<void(std::string_view)> pressed) { m_host.when_pressed(std::move(pressed)); }
    // The keys pressed in order and let go in reverse, as a hand on the keyboard would.
    bool press(const KeyCombination& combination)
    {
        const auto key = hot_key(combination);
        // A combination without a Windows key sends no input at all.
        if (!key) return false;
        std::vector<WORD> keys;
        if (key->modifiers & MOD_CONTROL) keys.push_back(VK_CONTROL);
        if (key->modifiers & MOD_ALT) keys.push_back(VK_MENU);
        if (key->modifiers & MOD_SHIFT) keys.push_back(VK_SHIFT);
        if (key->modifiers & MOD_WIN) keys.push_back(VK_LWIN);
        keys.push_back(static_cast<WORD>(key->key));
        std::vector<INPUT> inputs;
        for (WORD each : keys) inputs.push_back(INPUT{INPUT_KEYBOARD, {.ki = {each, 0, 0, 0, 0}}});
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            inputs.push_back(INPUT{INPUT_KEYBOARD, {.ki = {*it, 0, KEYEVENTF_KEYUP, 0, 0}}});
        // SendInput reports how many events went in; fewer than asked counts as a failed press.
        return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
    }
    std::optional<std::string> focus_elsewhere()
    {
        // The window belongs to this process but not to the desktop under test, which is enough to
        // take the foreground from the desktop's own windows.
        m_other = OwnedWindow(::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                                500, 300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        if (!m_other) return "no window of another program could be made";
        ::SetForegroundWindow(m_other.get());
        return std::nullopt;
    }
    bool focused_elsewhere() { return m_other && ::GetForegroundWindow() == m_other.get(); }

private:
    // The host's texts for pages; declared first, so it outlives the desktop.
    nimbrel::doubles::HostStandIn m_host;
    // Declared before the desktop that is built with it, so it exists first and is destroyed
    // later.
    FakePageViews m_views;
    // The process id keeps the instance names of test processes running side by side apart.
    Win32Desktop m_desktop{m_views, L"Nimbrel.Test." + std::to_wstring(::GetCurrentProcessId())};
    OwnedWindow m_other;  // another program's window, for the focus to go back to
};

}  // namespace nimbrel::platform::win32::testing
