// Monitors, the virtual screen and the cursor, in the core's pixels. On X11 those are
// the screen's: GDK's logical pixels × the one scale factor of the X screen. On Wayland
// they are the compositor's layout pixels, GDK's own.
#include <gdk/gdkwayland.h>

#include <cmath>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

enum class Part { whole, work_area };

// Wayland has no screen of physical pixels: each output maps its own pixels, at its own
// scale (1.5 included), into one layout of logical pixels, and the compositor draws our
// surfaces there at the output's scale. Multiplying a monitor's layout by GDK's integer
// scale (2 on a 1.5 output) made monitors of different scales overlap, and the orb of a
// second monitor at scale 1 stood on the first.
int core_pixels_per_gdk(GdkMonitor* monitor)
{
    if (!monitor || GDK_IS_WAYLAND_DISPLAY(gdk_monitor_get_display(monitor))) return 1;
    return gdk_monitor_get_scale_factor(monitor);
}

MonitorBounds bounds_of(GdkMonitor* monitor, Part part = Part::whole)
{
    GdkRectangle area;
    if (part == Part::work_area)
        gdk_monitor_get_workarea(monitor, &area);
    else
        gdk_monitor_get_geometry(monitor, &area);
    const int scale = core_pixels_per_gdk(monitor);
    return {area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
            static_cast<std::uint32_t>(area.height * scale)};
}

}  // namespace

double device_scale(const WindowEntry& entry)
{
    if (!entry.window || GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(entry.window))) return 1.0;
    return static_cast<double>(gtk_widget_get_scale_factor(entry.window));
}

double text_scale()
{
    // WebKit zooms every page by the screen's font resolution over 96 (Xft.dpi, or
    // GDK_DPI_SCALE): the page's pixels are that much larger than GDK's.
    GdkScreen* screen = gdk_screen_get_default();
    const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

std::optional<GdkRectangle> work_area(GtkWidget* near)
{
    GdkDisplay* display = near ? gtk_widget_get_display(near) : gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    if (near && gtk_widget_get_window(near))
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(near));
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return area;
}

double window_scale(const WindowEntry& entry)
{
    return device_scale(entry) * text_scale();
}

namespace {

// Every monitor's bounds, or its work area: on X11 the window manager's _NET_WORKAREA
// (per monitor where it says so), since mutter pushes a window that reaches into its top
// bar down below it.
Result<std::vector<MonitorBounds>> every_monitor(Part part)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return error(ErrorKind::not_found, "no display");
    std::vector<MonitorBounds> list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) list.push_back(bounds_of(monitor, part));
    return list;
}

}  // namespace

Result<std::vector<MonitorBounds>> GtkDesktop::monitors() const
{
    return every_monitor(Part::whole);
}

Result<std::vector<MonitorBounds>> GtkDesktop::work_areas() const
{
    return every_monitor(Part::work_area);
}


Result<std::optional<MonitorBounds>> GtkDesktop::primary_monitor() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return error(ErrorKind::not_found, "no display");
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // X servers without RandR name no primary: the monitor at the origin stands in.
    if (!primary) primary = gdk_display_get_monitor_at_point(display, 0, 0);
    if (!primary) return std::optional<MonitorBounds>();
    return std::optional<MonitorBounds>(bounds_of(primary));
}

VirtualScreen GtkDesktop::virtual_screen() const
{
    auto list = monitors();
    if (!list || list->empty()) return {};
    std::int64_t left = list->front().left, top = list->front().top;
    std::int64_t right = left + list->front().width, bottom = top + list->front().height;
    for (const auto& m : *list) {
        left = std::min<std::int64_t>(left, m.left);
        top = std::min<std::int64_t>(top, m.top);
        right = std::max<std::int64_t>(right, m.left + static_cast<std::int64_t>(m.width));
        bottom = std::max<std::int64_t>(bottom, m.top + static_cast<std::int64_t>(m.height));
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top)};
}

Result<PixelPoint> GtkDesktop::cursor_position() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (m->placement == Native::Placement::layer_surfaces) {
        // Wayland tells no client where the pointer is, only where it is over its own
        // surfaces; that is enough while the pointer drags one of them.
        const auto seen = m->surface_pointer->position();
        if (!seen) return error(ErrorKind::not_found, "the pointer has not been over a window of this program");
        return *seen;
    }
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return error(ErrorKind::not_found, "no pointer");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // One X screen has one scale factor: the one GDK applies to every monitor.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = core_pixels_per_gdk(monitor);
    return PixelPoint{x * scale, y * scale};
}

}  // namespace nimbrel::platform::gtk
