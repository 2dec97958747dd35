// The hidden window every desktop-wide message goes to: the tray icon's clicks, hot
// keys, a later start's hand-over, Explorer's restart and work queued for later.
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/desktop/single_instance.hpp"

namespace nimbrel::platform::win32 {

namespace {

// What a press of a hub's combination does, from a key or from a later start.
void press_for(Win32Desktop::Native& desktop, const std::string& hub_id)
{
    // A second press while our window has the focus keeps what the first found.
    HWND active = ::GetForegroundWindow();
    if (active && !desktop.find(active) && active != desktop.control.get()) desktop.focus_before_press = active;
    desktop.pressed = true;
    desktop.events->on_shortcut_pressed(hub_id);
    desktop.pressed = false;
}

}  // namespace

LRESULT Win32Desktop::Native::control_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == taskbar_created && taskbar_created != 0) {
        // Explorer started again and has forgotten every icon, or the scale changed and
        // the icon is wanted at the new size.
        tray_added = false;
        if (tray_wanted) {
            load_tray_icon();
            add_tray_icon();
        }
        return 0;
    }
    switch (message) {
        case WM_DPICHANGED:
            if (tray_wanted) {
                load_tray_icon();
                add_tray_icon();
            }
            return 0;
        case tray_message:
            tray_event(static_cast<UINT>(lparam));
            return 0;
        case later_message: {
            const UINT_PTR id = wparam;
            std::chrono::milliseconds delay{};
            {
                std::lock_guard lock(later_mutex);
                auto it = later.find(id);
                if (it == later.end()) return 0;
                delay = it->second.first;
            }
            if (delay.count() <= 0 || !::SetTimer(window, id, static_cast<UINT>(delay.count()), nullptr)) run_later(id);
            return 0;
        }
        case WM_DISPLAYCHANGE:
            ::SetTimer(window, monitors_timer, monitors_settle_ms, nullptr);
            return 0;
        case WM_SETTINGCHANGE:
            // The taskbar moved or grew: the work areas the pie stays within changed.
            if (wparam == SPI_SETWORKAREA) ::SetTimer(window, monitors_timer, monitors_settle_ms, nullptr);
            return ::DefWindowProcW(window, message, wparam, lparam);
        case WM_TIMER:
            if (wparam == monitors_timer) {
                ::KillTimer(window, monitors_timer);
                if (events) events->on_monitors_changed();
                return 0;
            }
            if (wparam >= first_later_timer) {
                ::KillTimer(window, wparam);
                run_later(wparam);
                return 0;
            }
            if (wparam == tray_click_timer) {
                ::KillTimer(window, tray_click_timer);
                show_tray_menu();
            }
            return 0;
        case WM_HOTKEY:
            if (auto it = hot_keys.find(static_cast<int>(wparam)); it != hot_keys.end() && events) {
                // The host may rebind from here; keep what the call needs before it runs.
                const std::string hub_id = it->second;
                press_for(*this, hub_id);
            }
            return 0;
        case file_dialog_message:
            run_file_dialog(static_cast<int>(wparam));
            return 0;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (!data || data->dwData != second_start_tag) return FALSE;
            const HandOverRequest request = hand_over_request(*data);
            if (request.kind == HandOver::open_hub) {
                // Found now, so that the later start hears of a hub that is not there; the
                // lookup reads the configuration alone, no window and no COM call.
                if (!events) return hand_over_answer(error("the program is still starting"));
                auto hub = events->hub_asked_by_later_start(request.hub);
                if (!hub) return hand_over_answer(std::move(hub).take_error());
                hubs_asked.push_back(std::move(*hub));
            }
            // Acted on later, so the later start ends without waiting for windows, and the
            // web views' calls are not made inside another process's sent message.
            ::PostMessageW(window, second_start_message, static_cast<WPARAM>(request.kind), 0);
            return hand_over_answer(success());
        }
        case second_start_message:
            if (!events) return 0;
            if (static_cast<HandOver>(wparam) == HandOver::quit) {
                events->on_quit_request();
            } else if (static_cast<HandOver>(wparam) == HandOver::open_hub) {
                if (hubs_asked.empty()) return 0;
                const std::string hub_id = std::move(hubs_asked.front());
                hubs_asked.pop_front();
                press_for(*this, hub_id);
            } else {
                events->on_second_start();
            }
            return 0;
        case WM_CLOSE:
            return 0;  // only the program ends this window
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

void Win32Desktop::Native::run_later(UINT_PTR id)
{
    std::function<void()> task;
    {
        std::lock_guard lock(later_mutex);
        auto it = later.find(id);
        if (it == later.end()) return;
        task = std::move(it->second.second);
        later.erase(it);
    }
    // Outside the lock: the task may queue another.
    task();
}

void Win32Desktop::call_later(std::chrono::milliseconds delay, std::function<void()> task)
{
    UINT_PTR id = 0;
    {
        std::lock_guard lock(m->later_mutex);
        id = m->next_later++;
        m->later.emplace(id, std::make_pair(delay, std::move(task)));
    }
    // The timer is set on the windows' thread, which owns the control window.
    ::PostMessageW(m->control.get(), later_message, id, 0);
}

}  // namespace nimbrel::platform::win32
