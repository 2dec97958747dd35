// Windows by label: how each attribute a window is made with maps onto Win32.
#include "platform/win32/desktop/win32_desktop.hpp"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/win32/desktop/native.hpp"
#include "platform/win32/run_at_sign_in.hpp"
#include "platform/win32/text.hpp"
#include "port/rescale.hpp"
#include "port/window_errors.hpp"

namespace nimbrel::platform::win32 {

namespace {

// Shared by the window of each label. The control window has a class of its own, named after the
// instance, so the FindWindowW search of a later start cannot hit a page window.
constexpr wchar_t window_class_name[] = L"Nimbrel.Window";

// Rounds to the nearest pixel, halves away from zero: 333 at scale 1.5 is 499.5 and gives 500. A
// small positive size can come out as 0 (0.3 at 1.5 is 0.45), so callers that size a window check
// the result, not the input.
std::int32_t to_physical(double logical, double scale)
{
    return static_cast<std::int32_t>(std::lround(logical * scale));
}

// Ties a native window to its WindowEntry. create_window passes the entry's address as the last
// argument of CreateWindowExW; WM_NCCREATE stores it in the window's user data, and later messages
// read it back from there. A message that comes before WM_NCCREATE finds null and gets the default
// handling.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* created = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* entry = reinterpret_cast<WindowEntry*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The last message a window gets. The slot is cleared before forget, which removes the entry
    // from the list, so neither the pointer nor the slot may be used afterwards. If creation fails
    // midway, the entry does not hold the window yet, so forget finds nothing and changes nothing.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Destroyed by Windows itself (its close button): the entry goes too.
        if (entry) entry->owner->forget(window);
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    if (!entry) return ::DefWindowProcW(window, message, wparam, lparam);
    return entry->owner->window_message(*entry, window, message, wparam, lparam);
}

// The same scheme for the control window, with the Native itself in the user data. Since the
// pointer is set in WM_NCCREATE, control_message already runs while CreateWindowExW is still
// working, before m->control holds the window; it has to use the `window` it is given.
LRESULT CALLBACK control_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* created = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* native = reinterpret_cast<Win32Desktop::Native*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (!native || message == WM_NCDESTROY) return ::DefWindowProcW(window, message, wparam, lparam);
    return native->control_message(window, message, wparam, lparam);
}

void register_class(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon from its resources, when it has one.
    window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
    window_class.lpszClassName = name;
    // A class that is already there (a second desktop in one process) serves as it is.
    ::RegisterClassExW(&window_class);
}

// Left and top of a client rectangle are 0, so right and bottom are its width and height;
// inner_size relies on that.
RECT client_rect(HWND window)
{
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

// The outer rectangle that holds a client area of `width` × `height` physical pixels.
RECT outer_for_client(HWND window, std::int32_t width, std::int32_t height)
{
    // The frame grows outwards from a client area at 0, 0, so left and top can turn negative: {-8,
    // -31, 808, 608} would stand for an 816 × 639 window. Callers therefore use only the
    // differences. The styles are read from the window itself, so they are the ones in force now.
    RECT rect{0, 0, width, height};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&rect, style, FALSE, extended, ::GetDpiForWindow(window));
    return rect;
}

PixelSize size_of(const RECT& rect)
{
    return {static_cast<std::uint32_t>(rect.right - rect.left), static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

// The outer size of the window's logical client size at `dpi`.
PixelSize outer_size_at(HWND window, const WindowEntry& entry, UINT dpi)
{
    const double scale = dpi / 96.0;
    RECT rect{0, 0, to_physical(entry.logical_width, scale), to_physical(entry.logical_height, scale)};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&rect, style, FALSE, extended, dpi);
    return size_of(rect);
}

UINT monitor_dpi(HMONITOR monitor)
{
    UINT x = 0, y = 0;
    return monitor && SUCCEEDED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) ? x : 0;
}

// Moves the window's top-left corner to `position`. A move that lands on a monitor of
// another DPI would have Windows resize the window there about its corner; a window the
// core places (no frame) is sized for that monitor at once, about the centre it was
// given, so that it shows at its size and its centre never drifts.
BOOL move_window(const WindowEntry& entry, PixelPoint position, HWND insert_after, UINT flags)
{
    HWND window = entry.window.get();
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const PixelSize size = size_of(rect);
    const RECT target{position.x, position.y, position.x + static_cast<LONG>(size.width),
                      position.y + static_cast<LONG>(size.height)};
    const UINT dpi = monitor_dpi(::MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST));
    if (!entry.window_spec.decorations && dpi != 0 && dpi != ::GetDpiForWindow(window)) {
        const PixelSize resized = outer_size_at(window, entry, dpi);
        const PixelPoint at = keep_centre(position, size, resized);
        return ::SetWindowPos(window, insert_after, at.x, at.y, static_cast<int>(resized.width),
                              static_cast<int>(resized.height), flags & ~SWP_NOSIZE);
    }
    return ::SetWindowPos(window, insert_after, position.x, position.y, 0, 0, flags | SWP_NOSIZE);
}

void make_see_through(HWND window)
{
    // An empty blur region over a composited window: the page's alpha shows the desktop
    // through wherever it draws nothing.
    OwnedRegion nothing(::CreateRectRgn(0, 0, -1, -1));
    // DwmEnableBlurBehindWindow does not take the region over, unlike SetWindowRgn, so `nothing`
    // still frees it on return.
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    blur.fEnable = TRUE;
    blur.hRgnBlur = nothing.get();
    ::DwmEnableBlurBehindWindow(window, &blur);
}

}  // namespace

LONG_PTR tool_activation(const WindowEntry& entry)
{
    // Where the runtime keeps the page's input to itself, a click on the window is the
    // only way our process gets the foreground, which a launch needs to come to the
    // front and an edit needs for its keys: such a window takes activation.
    return entry.view && !entry.view->input_reaches_host() ? 0 : WS_EX_NOACTIVATE;
}

void apply_shape(WindowEntry& entry)
{
    if (!entry.window_spec.transparent) return;
    // Windows owns the region from here on, also on failure. Without its page the
    // window catches nothing: its empty corners would eat clicks meant for the desktop.
    HRGN region = waits_for_page(entry) ? ::CreateRectRgn(0, 0, 0, 0)
                                        : shape_region(entry.shape, window_scale(entry.window.get()));
    ::SetWindowRgn(entry.window.get(), region, TRUE);
}

Error os_error(DWORD code)
{
    return Error{error_text(code), ErrorKind::os, static_cast<int>(code)};
}

// Call it straight after the call that failed: another Win32 call in between may overwrite the
// thread's last error.
Error last_os_error()
{
    return os_error(::GetLastError());
}

// 96 dpi is scale 1, so 144 dpi gives 1.5. GetDpiForWindow answers 0 for an invalid window, which
// counts as 1 here rather than shrinking sizes to nothing.
double window_scale(HWND window)
{
    const UINT dpi = ::GetDpiForWindow(window);
    return dpi ? dpi / 96.0 : 1.0;
}

// Builds the union of the discs and rectangles in physical pixels. Null means no cut at all,
// whereas a shape without discs or rectangles gives an empty region, which leaves nothing to see
// or click. The caller owns the region that comes back.
HRGN shape_region(const InputShape& shape, double scale)
{
    if (shape.kind == InputShape::Kind::whole) return nullptr;
    const auto px = [&](double logical) { return static_cast<int>(std::lround(logical * scale)); };
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // Adds one piece to `region`, then frees the piece, since CombineRgn copies what it needs.
    const auto join = [&](HRGN made) {
        const OwnedRegion part(made);
        ::CombineRgn(region, region, part.get(), RGN_OR);
    };
    for (const ShapeDisc& disc : shape.discs) {
        const double cx = disc.center_x, cy = disc.center_y, r = disc.radius;
        // GDI leaves out the right and bottom edge of the box, hence the extra pixel. A disc with
        // centre 50 and radius 50 at scale 1.5 spans 0 to 150 and gets the box 0 to 151.
        join(::CreateEllipticRgn(px(cx - r), px(cy - r), px(cx + r) + 1, px(cy + r) + 1));
    }
    // Both edges are rounded, not the width, so rectangles that touch still touch after scaling:
    // at 1.5, x 1 with width 1 becomes 2 to 3, and a neighbour at x 2 starts at 3.
    for (const ShapeRect& rect : shape.rects)
        join(::CreateRectRgn(px(rect.x), px(rect.y), px(rect.x + rect.width), px(rect.y + rect.height)));
    return region;
}

WindowEntry::~WindowEntry()
{
    // The view lives inside the window, so it goes first.
    view.reset();
    // Clearing the slot first makes window_procedure see no entry in WM_NCDESTROY, so it does not
    // call forget on an entry that is already being destroyed. After forget the handle is empty
    // and this block is skipped.
    if (window) {
        ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
        window.reset();
    }
}

WindowEntry* Win32Desktop::Native::find(HWND window) const
{
    return windows.find_if([&](const WindowEntry& entry) { return entry.window.get() == window; });
}

void Win32Desktop::Native::forget(HWND window)
{
    WindowEntry* entry = find(window);
    if (!entry) return;
    // Without the release, the entry's destructor would try to destroy the window a second time.
    entry->window.release();  // already gone
    windows.forget(*entry);
}

LRESULT Win32Desktop::Native::window_message(WindowEntry& entry, HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam)
{
    // `window`, not the entry's: during creation the entry does not hold it yet.
    switch (message) {
        case WM_SYSCOMMAND:
            // Alt+F4 and the window menu's Close, even on a window that has no menu.
            if ((wparam & 0xFFF0) == SC_CLOSE) {
                ::SendMessageW(window, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_CLOSE:
            switch (entry.window_spec.close_rule) {
                case CloseRule::close:
                    break;
                case CloseRule::hide:
                    entry.show_when_loaded = false;
                    ::ShowWindow(window, SW_HIDE);
                    return 0;
                case CloseRule::host_decides: {
                    // The host may close the window itself: nothing of the entry is used after.
                    const std::string label = entry.window_spec.label;
                    if (events) events->on_close_requested(label);
                    return 0;
                }
            }
            break;
        case WM_SIZE:
            if (entry.view) entry.view->set_bounds(client_rect(window));
            break;
        case WM_ERASEBKGND:
            return 1;  // the page view covers the whole client area
        case WM_SETFOCUS:
            if (entry.view) entry.view->focus();
            return 0;
        case WM_DPICHANGED: {
            // On a monitor of another scale. A framed window the user drags takes the
            // rectangle Windows proposes; one the core placed keeps its centre (Windows
            // would keep its corner, and an orb's place would drift by half the change)
            // and its logical size, whatever the move that brought it there sized it for.
            RECT target = *reinterpret_cast<const RECT*>(lparam);
            if (!entry.window_spec.decorations) {
                RECT now{};
                ::GetWindowRect(window, &now);
                const PixelSize resized = outer_size_at(window, entry, HIWORD(wparam));
                const PixelPoint at = keep_centre({now.left, now.top}, size_of(now), resized);
                target =
                    RECT{at.x, at.y, at.x + static_cast<LONG>(resized.width), at.y + static_cast<LONG>(resized.height)};
            }
            ::SetWindowPos(window, nullptr, target.left, target.top, target.right - target.left,
                           target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
            apply_shape(entry);
            return 0;
        }
        default:
            break;
    }
    // WM_CLOSE of any other window destroys it here; the entry goes in WM_NCDESTROY.
    return ::DefWindowProcW(window, message, wparam, lparam);
}

Win32Desktop::Win32Desktop(PageViewFactory& views, std::wstring instance_name) : m(std::make_unique<Native>())
{
    m->views = &views;
    m->instance_name = std::move(instance_name);
    register_class(window_class_name, window_procedure);
    // The class name must be exactly the name given to claim_instance, which looks for the running
    // copy by it.
    register_class(m->instance_name.c_str(), control_procedure);
    // A hidden top-level window, not a message-only one: only top-level windows hear that
    // Explorer restarted, and a later start finds it by its class.
    m->control = OwnedWindow(::CreateWindowExW(WS_EX_TOOLWINDOW, m->instance_name.c_str(), L"Nimbrel", WS_POPUP, 0, 0,
                                               0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), m.get()));
    // A registered message gets its number at run time, so it is kept here for comparison with
    // incoming messages.
    m->taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
}

Win32Desktop::~Win32Desktop()
{
    // The order matters: hot keys and the tray icon are tied to the control window and are given
    // up while it still exists. The control window itself goes with the Native, and its slot is
    // cleared last so that its final messages do not reach a Native that is being torn down.
    m->dialogs.clear();
    {
        // Dropped unrun, as the port promises.
        std::lock_guard lock(m->later_mutex);
        m->later.clear();
    }
    m->release_hot_keys();
    m->remove_tray_icon();
    m->windows.clear();
    if (m->control) ::SetWindowLongPtrW(m->control.get(), GWLP_USERDATA, 0);
}

void Win32Desktop::set_events(HostEvents& events)
{
    // Only the address is kept, so the host must stay alive for as long as messages are handled.
    m->events = &events;
}

HWND Win32Desktop::window_handle(std::string_view label) const
{
    const auto* entry = m->windows.find(label);
    return entry ? entry->window.get() : nullptr;
}

HWND Win32Desktop::control_window() const
{
    return m->control.get();
}

int Win32Desktop::run()
{
    MSG message;
    // The flag is tested before waiting, so an exit requested before run returns at once.
    // GetMessageW answers 0 for WM_QUIT and -1 for an error, and both end the loop too.
    while (!m->exit_requested && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return m->exit_code;
}

void Win32Desktop::pump()
{
    MSG message;
    // Also handles messages posted while it runs, and does not look at exit_requested.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void Win32Desktop::request_exit(int code)
{
    m->exit_code = code;
    m->exit_requested = true;
    // Wakes the loop, which then sees the request.
    ::PostMessageW(m->control.get(), WM_NULL, 0, 0);
}

bool Win32Desktop::has_window(std::string_view label) const
{
    return m->windows.find(label) != nullptr;
}

std::vector<std::string> Win32Desktop::window_labels() const
{
    return m->windows.labels();
}

Result<void> Win32Desktop::create_window(const WindowSpec& window_spec)
{
    NIMBREL_CHECK(m->windows.can_add(window_spec));

    auto owned = std::make_unique<WindowEntry>();
    WindowEntry& entry = *owned;
    entry.owner = m.get();
    entry.window_spec = window_spec;
    entry.shape = window_spec.input_shape;
    entry.logical_width = window_spec.inner_width;
    entry.logical_height = window_spec.inner_height;

    DWORD style = WS_POPUP;
    if (window_spec.decorations) {
        style = WS_OVERLAPPEDWINDOW;
        if (!window_spec.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    }
    DWORD extended = window_spec.taskbar_button ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
    if (window_spec.always_on_top) extended |= WS_EX_TOPMOST;
    const int start = window_spec.logical_position ? 0 : CW_USEDEFAULT;
    HWND window = ::CreateWindowExW(extended, window_class_name, widen(window_spec.title).c_str(), style, start, start,
                                    1, 1, nullptr, nullptr, ::GetModuleHandleW(nullptr), &entry);
    if (!window) return last_os_error();
    entry.window = OwnedWindow(window);

    // Sizes and the first position are the page's pixels at this window's scale.
    const double scale = window_scale(window);
    const std::int32_t width = to_physical(window_spec.inner_width, scale);
    const std::int32_t height = to_physical(window_spec.inner_height, scale);
    if (width <= 0 || height <= 0) return unusable_window_size(width, height);
    const RECT outer = outer_for_client(window, width, height);
    LONG outer_width = outer.right - outer.left, outer_height = outer.bottom - outer.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    PixelPoint at;
    if (window_spec.logical_position)
        at = {to_physical(window_spec.logical_position->x, scale), to_physical(window_spec.logical_position->y, scale)};
    else
        flags |= SWP_NOMOVE;
    if (window_spec.decorations) {
        // A framed window never outgrows the work area it opens in (with a large scale
        // the settings would reach under the taskbar or off a small screen): its page
        // scrolls instead, and one the system places stands in the middle of it.
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) {
            const RECT& work = info.rcWork;
            outer_width = std::min(outer_width, work.right - work.left);
            outer_height = std::min(outer_height, work.bottom - work.top);
            if (!window_spec.logical_position) {
                at = {work.left + (work.right - work.left - outer_width) / 2,
                      work.top + (work.bottom - work.top - outer_height) / 2};
                flags &= ~SWP_NOMOVE;
            }
        }
    }
    ::SetWindowPos(window, nullptr, at.x, at.y, outer_width, outer_height, flags);
    if (window_spec.transparent) make_see_through(window);
    apply_shape(entry);

    m->windows.add(window_spec.label, std::move(owned));
    m->make_page_view(entry);
    if (window_spec.visible && waits_for_page(entry))
        entry.show_when_loaded = true;
    else if (window_spec.visible)
        ::ShowWindow(window, window_spec.take_focus ? SW_SHOW : SW_SHOWNOACTIVATE);
    return success();
}

Result<void> Win32Desktop::show_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    if (waits_for_page(*entry)) {
        entry->show_when_loaded = true;
        return success();
    }
    ::ShowWindow(entry->window.get(), SW_SHOWNOACTIVATE);
    return success();
}

Result<void> Win32Desktop::hide_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    HWND window = entry->window.get();
    entry->show_when_loaded = false;
    const bool had_focus = ::GetForegroundWindow() == window;
    // Opened by a key combination over another program: that program gets its focus back
    // rather than whichever window Windows would pick next. Handed over while ours is
    // still the foreground window, since only the foreground process may give it away.
    if (std::exchange(entry->returns_focus, false) && had_focus && m->focus_before_press &&
        ::IsWindow(m->focus_before_press))
        ::SetForegroundWindow(m->focus_before_press);
    ::ShowWindow(window, SW_HIDE);
    return success();
}

Result<void> Win32Desktop::focus_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    HWND window = entry->window.get();
    // Set anew on each call, so focusing the window without a key press clears an earlier mark.
    entry->returns_focus = m->pressed && entry->window_spec.focus_return == FocusReturn::after_key_press;
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    if (entry->view)
        entry->view->focus();
    else
        ::SetFocus(window);
    return success();
}

Result<void> Win32Desktop::close_window(std::string_view label)
{
    return m->windows.close(label);
}

Result<void> Win32Desktop::set_always_on_top(std::string_view label, bool on_top)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    if (!::SetWindowPos(entry->window.get(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return last_os_error();
    return success();
}

Result<void> Win32Desktop::set_outer_position(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    if (!move_window(*entry, position, nullptr, SWP_NOZORDER | SWP_NOACTIVATE)) return last_os_error();
    return success();
}

Result<void> Win32Desktop::set_logical_inner_size(std::string_view label, double width, double height)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    HWND window = entry->window.get();
    const double scale = window_scale(window);
    const std::int32_t w = to_physical(width, scale), h = to_physical(height, scale);
    if (w <= 0 || h <= 0) return unusable_window_size(w, h);
    const RECT outer = outer_for_client(window, w, h);
    if (!::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        return last_os_error();
    entry->logical_width = width;
    entry->logical_height = height;
    apply_shape(*entry);
    return success();
}

Result<double> Win32Desktop::scale_factor(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    return window_scale(entry->window.get());
}

Result<PixelPoint> Win32Desktop::outer_position(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    RECT rect{};
    if (!::GetWindowRect(entry->window.get(), &rect)) return last_os_error();
    return PixelPoint{rect.left, rect.top};
}

Result<PixelSize> Win32Desktop::outer_size(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    RECT rect{};
    if (!::GetWindowRect(entry->window.get(), &rect)) return last_os_error();
    return PixelSize{static_cast<std::uint32_t>(rect.right - rect.left),
                     static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

Result<PixelSize> Win32Desktop::inner_size(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const RECT rect = client_rect(entry->window.get());
    return PixelSize{static_cast<std::uint32_t>(rect.right), static_cast<std::uint32_t>(rect.bottom)};
}

Result<void> Win32Desktop::raise_and_move(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // The top of the normal band, shown (once its page is there), never activated.
    UINT flags = SWP_NOACTIVATE;
    if (waits_for_page(*entry))
        entry->show_when_loaded = true;
    else
        flags |= SWP_SHOWWINDOW;
    move_window(*entry, position, HWND_TOP, flags);
    return success();
}

void Win32Desktop::apply_tool_window_style(std::string_view label)
{
    auto* entry = m->windows.find(label);
    if (!entry) return;
    entry->tool_style = true;
    HWND window = entry->window.get();
    const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, extended | WS_EX_TOOLWINDOW | tool_activation(*entry));
    // The frame is worked out again so that the new style takes effect.
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

Result<void> Win32Desktop::set_title(std::string_view label, std::string_view title)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    entry->window_spec.title = title;
    ::SetWindowTextW(entry->window.get(), widen(title).c_str());
    return success();
}

Result<void> Win32Desktop::set_input_shape(std::string_view label, const InputShape& shape)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // Stored even when the window is not transparent; for a transparent one, later changes of size
    // or scale rebuild the region from it.
    entry->shape = shape;
    apply_shape(*entry);
    return success();
}

Result<void> Win32Desktop::set_drawn_shape(std::string_view label, std::optional<InputShape>)
{
    NIMBREL_CHECK(m->windows.get(label));
    return success();
}

Result<void> Win32Desktop::broadcast(std::string_view event, std::string_view payload_json)
{
    // The host forms what pages hear; without one no page has the script to hear it.
    if (!m->events) return success();
    // The message is formed once, and the list gets that one text for its windows.
    m->windows.broadcast(m->events->event_message(event, payload_json));
    return success();
}

Result<void> Win32Desktop::deliver(std::string_view label, std::string_view message_json)
{
    return m->windows.deliver(label, std::string(message_json));
}

std::string_view Win32Desktop::page_origin() const
{
    return page_origin_address;
}

Result<bool> Win32Desktop::starts_at_sign_in() const
{
    NIMBREL_TRY(value, read_run_value());
    // Only the presence of the value counts, not which program it names.
    return value.has_value();
}

Result<void> Win32Desktop::set_start_at_sign_in(bool on)
{
    if (!on) return remove_run_value();
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return last_os_error();
        // A buffer that is too small gives a cut-off path and a length equal to the buffer's size,
        // so only a shorter length proves the path whole. Otherwise the buffer doubles, from 260
        // to 520 to 1040, and the call is repeated. The resize drops the unused zeros, which would
        // otherwise end up in the path.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    return write_run_value(std::filesystem::path(program));
}

}  // namespace nimbrel::platform::win32
