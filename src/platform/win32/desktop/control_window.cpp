// The hidden window every desktop-wide message goes to: the tray icon's clicks, hot
// keys, a later start's hand-over, Explorer's restart and work queued for later.
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/desktop/single_instance.hpp"

namespace nimbrel::platform::win32 {

LRESULT Win32Desktop::Native::control_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == taskbar_created && taskbar_created != 0) {
        // Explorer started again and has forgotten every icon.
        tray_added = false;
        if (tray_wanted) add_tray_icon();
        return 0;
    }
    switch (message) {
        case tray_message:
            tray_event(static_cast<UINT>(lparam));
            return 0;
        case WM_TIMER:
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
            ::PostMessageW(window, second_start_message, 0, 0);
            return TRUE;
        }
        case second_start_message:
            if (events) events->on_second_start();
            return 0;
        case WM_CLOSE:
            return 0;  // only the program ends this window
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace nimbrel::platform::win32
