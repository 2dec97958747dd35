// The notification-area icon and its menu. A single click opens the menu once the time
// for a double-click has passed, so a double-click never shows it.
// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/desktop/native.hpp"
#include "platform/win32/text.hpp"

namespace nimbrel::platform::win32 {

namespace {

NOTIFYICONDATAW icon_data(HWND control)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = control;
    data.uID = tray_icon_id;
    return data;
}

}  // namespace

Result<void> Win32Desktop::install_tray(const TrayMenu& menu)
{
    if (m->tray_wanted) return error(ErrorKind::already_exists, "the tray is already installed");
    OwnedMenu popup(::CreatePopupMenu());
    if (!popup) return last_os_error();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const auto& item = menu.items[i];
        const BOOL added = item.id.empty() ? ::AppendMenuW(popup.get(), MF_SEPARATOR, 0, nullptr)
                                           : ::AppendMenuW(popup.get(), MF_STRING, i + 1, widen(item.text).c_str());
        if (!added) return last_os_error();
    }
    m->load_tray_icon();
    m->tray_menu = menu;
    m->tray_popup = std::move(popup);
    m->tray_wanted = true;
    // No notification area yet (Explorer still starting at sign-in) is no failure: the
    // icon comes when Explorer announces itself.
    m->add_tray_icon();
    return success();
}

bool Win32Desktop::tray_shown() const
{
    return m->tray_added;
}

void Win32Desktop::Native::load_tray_icon()
{
    // The notification area's own size at the present DPI, drawn from the icon's fitting
    // image rather than stretched from the 16-pixel one. LoadIconMetric is in the
    // common controls 6 only, which the program's manifest asks for; it is looked up so
    // that a program without that manifest (a test) still loads, with the plain size.
    using LoadIconMetricCall = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
    HINSTANCE program = ::GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    if (HMODULE controls = ::LoadLibraryW(L"comctl32.dll")) {
        const auto load =
            reinterpret_cast<LoadIconMetricCall>(reinterpret_cast<void*>(::GetProcAddress(controls, "LoadIconMetric")));
        if (!load || FAILED(load(program, MAKEINTRESOURCEW(1), LIM_SMALL, &icon))) icon = nullptr;
    }
    if (!icon)
        icon =
            static_cast<HICON>(::LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                            ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (icon || !tray_icon) tray_icon = OwnedIcon(icon);
}

bool Win32Desktop::Native::add_tray_icon()
{
    NOTIFYICONDATAW data = icon_data(control.get());
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = tray_message;
    data.hIcon = tray_icon ? tray_icon.get() : ::LoadIconW(nullptr, IDI_APPLICATION);
    const std::wstring tip = widen(tray_menu.tooltip);
    const std::size_t length = std::min(tip.size(), std::size(data.szTip) - 1);
    std::copy_n(tip.begin(), length, data.szTip);
    data.szTip[length] = L'\0';
    // Explorer also announces itself when only the scale changed, and then it still
    // holds the icon, which it will not take twice.
    tray_added = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE || ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    return tray_added;
}

void Win32Desktop::Native::remove_tray_icon()
{
    if (!tray_added) return;
    NOTIFYICONDATAW data = icon_data(control.get());
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    tray_added = false;
}

void Win32Desktop::Native::tray_event(UINT mouse_message)
{
    switch (mouse_message) {
        case WM_LBUTTONUP:
            if (std::exchange(tray_skip_release, false)) return;
            ::SetTimer(control.get(), tray_click_timer, ::GetDoubleClickTime(), nullptr);
            return;
        case WM_LBUTTONDBLCLK:
            ::KillTimer(control.get(), tray_click_timer);
            tray_skip_release = true;
            if (events) events->on_tray_secondary_activation();
            return;
        case WM_RBUTTONUP:
            show_tray_menu();
            return;
        default:
            return;
    }
}

void Win32Desktop::Native::show_tray_menu()
{
    if (!tray_popup) return;
    // Without the foreground the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(control.get());
    POINT at{};
    ::GetCursorPos(&at);
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(tray_popup.get(), TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN, at.x, at.y,
                         0, control.get(), nullptr));
    ::PostMessageW(control.get(), WM_NULL, 0, 0);
    if (chosen == 0 || chosen > tray_menu.items.size() || !events) return;
    const std::string id = tray_menu.items[chosen - 1].id;
    events->on_tray_item(id);
}

}  // namespace nimbrel::platform::win32
