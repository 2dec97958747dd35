// The hidden window every desktop-wide message goes to: the tray icon's clicks, hot
// keys, a later start's hand-over, Explorer's restart and work queued for later.
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/desktop/single_instance.hpp"

namespace nimbrel::platform::win32 {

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
        case WM_TIMER:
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
                // A second press while our window has the focus keeps what the first found.
                HWND active = ::GetForegroundWindow();
                if (active && !find(active) && active != control.get()) focus_before_press = active;
                // The host may rebind from here; keep what the call needs before it runs.
                const std::string hub_id = it->second;
                pressed = true;
                events->on_shortcut_pressed(hub_id);
                pressed = false;
            }
            return 0;
        case file_dialog_message:
            run_file_dialog(static_cast<int>(wparam));
            return 0;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (!data || data->dwData != second_start_tag) return FALSE;
            // Answered at once, so the later start ends without waiting for the settings window.
            ::PostMessageW(window, second_start_message, static_cast<WPARAM>(hand_over_request(*data)), 0);
            return TRUE;
        }
        case second_start_message:
            if (!events) return 0;
            if (static_cast<HandOver>(wparam) == HandOver::quit)
                events->on_quit_request();
            else
                events->on_second_start();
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
