// The monitors, the virtual screen and the cursor, in physical pixels.
#include "platform/win32/desktop/native.hpp"

namespace nimbrel::platform::win32 {

namespace {

// A RECT's right and bottom edges lie just outside it, so plain differences give the size: left
// -1920 and right 0 make a width of 1920.
MonitorBounds bounds_of(const RECT& rect)
{
    return {rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
            static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

// Called once per monitor before EnumDisplayMonitors returns, so `data` can point at the caller's
// local vector. Returning TRUE keeps the enumeration going.
BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT rect, LPARAM data)
{
    reinterpret_cast<std::vector<MonitorBounds>*>(data)->push_back(bounds_of(*rect));
    return TRUE;
}

BOOL CALLBACK add_work_area(HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor that answers nothing more lends its whole rectangle.
    const RECT& area = ::GetMonitorInfoW(monitor, &info) ? info.rcWork : *rect;
    reinterpret_cast<std::vector<MonitorBounds>*>(data)->push_back(bounds_of(area));
    return TRUE;
}

}  // namespace

Result<std::vector<MonitorBounds>> Win32Desktop::monitors() const
{
    std::vector<MonitorBounds> found;
    if (!::EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&found))) return last_os_error();
    return found;
}

Result<std::vector<MonitorBounds>> Win32Desktop::work_areas() const
{
    // What the taskbar and docked bars leave, in the same order as the monitors.
    std::vector<MonitorBounds> found;
    if (!::EnumDisplayMonitors(nullptr, nullptr, add_work_area, reinterpret_cast<LPARAM>(&found)))
        return last_os_error();
    return found;
}

// Having no monitor to describe is an empty optional, not an error.
Result<std::optional<MonitorBounds>> Win32Desktop::primary_monitor() const
{
    // The primary monitor is the one that holds the origin.
    HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    // GetMonitorInfoW reads the size to tell which structure it was given, and fails if it is not
    // set.
    info.cbSize = sizeof info;
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) return std::optional<MonitorBounds>();
    return std::optional<MonitorBounds>(bounds_of(info.rcMonitor));
}

// The origin is negative when a monitor sits left of or above the primary one.
VirtualScreen Win32Desktop::virtual_screen() const
{
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Result<PixelPoint> Win32Desktop::cursor_position() const
{
    POINT point{};
    if (!::GetCursorPos(&point)) return last_os_error();
    return PixelPoint{point.x, point.y};
}

}  // namespace nimbrel::platform::win32
