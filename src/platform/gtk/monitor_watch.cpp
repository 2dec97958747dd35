#include "platform/gtk/monitor_watch.hpp"

#include <gdk/gdkwayland.h>

namespace nimbrel::platform::gtk {

MonitorWatch::MonitorWatch(GdkDisplay* display, std::function<void()> changed)
    : m_display(display), m_changed(std::move(changed))
{
    m_display_signals.push_back(connect(display, "monitor-added", G_CALLBACK(on_monitor_added), this));
    m_display_signals.push_back(connect(display, "monitor-removed", G_CALLBACK(on_monitor_removed), this));
    // X11 tells of a new arrangement through the screen as well, sometimes alone (a
    // monitor's position changed without a new mode).
    if (GdkScreen* screen = gdk_display_get_default_screen(display))
        m_display_signals.push_back(connect(screen, "monitors-changed", G_CALLBACK(on_screen_news), this));
    for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) watch(monitor);
}

MonitorWatch::~MonitorWatch() = default;

void MonitorWatch::watch(GdkMonitor* monitor)
{
    auto& signals = m_monitor_signals[monitor];
    if (!signals.empty()) return;
    for (const char* property : {"notify::geometry", "notify::scale-factor", "notify::workarea"})
        signals.push_back(connect(monitor, property, G_CALLBACK(on_monitor_news), this));
}

void MonitorWatch::on_monitor_added(GdkDisplay*, GdkMonitor* monitor, gpointer self)
{
    auto* watch = static_cast<MonitorWatch*>(self);
    watch->watch(monitor);
    watch->report_soon();
}

void MonitorWatch::on_monitor_removed(GdkDisplay*, GdkMonitor* monitor, gpointer self)
{
    auto* watch = static_cast<MonitorWatch*>(self);
    // Still alive while the signal runs; GDK drops it afterwards.
    watch->m_monitor_signals.erase(monitor);
    watch->report_soon();
}

void MonitorWatch::on_screen_news(GdkScreen*, gpointer self)
{
    static_cast<MonitorWatch*>(self)->report_soon();
}

void MonitorWatch::on_monitor_news(GObject*, GParamSpec*, gpointer self)
{
    static_cast<MonitorWatch*>(self)->report_soon();
}

void MonitorWatch::report_soon()
{
    // Below GDK's own events, so that every piece of one change has come in (a Wayland
    // output's geometry, scale and work area arrive one by one) before the core asks.
    if (!m_idle) m_idle = SourceId(g_idle_add_full(G_PRIORITY_LOW, on_idle, this, nullptr));
}

// What GDK says of the monitors now is worth placing orbs by. A Wayland output is
// announced before its geometry (sway's new output read 0 × 0 in between). And after
// sway configures an output again (a new mode or scale, or only a new background), GTK
// 3.24.38 reports it at 0, 0 of the layout, over the first output: the orbs of a second
// monitor were placed on the first. Until the outputs lie apart again, the orbs stay
// where they stand, which was right. Outputs that mirror each other lie over each other
// too and are left alone the same way.
bool MonitorWatch::layout_usable() const
{
    std::vector<GdkRectangle> areas;
    for (const auto& [monitor, signals] : m_monitor_signals) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        if (area.width <= 0 || area.height <= 0) return false;
        areas.push_back(area);
    }
    if (!GDK_IS_WAYLAND_DISPLAY(m_display)) return true;
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j)
            if (gdk_rectangle_intersect(&areas[i], &areas[j], nullptr)) return false;
    return true;
}

gboolean MonitorWatch::on_idle(gpointer self)
{
    auto* watch = static_cast<MonitorWatch*>(self);
    watch->m_idle.release();
    if (watch->layout_usable()) watch->m_changed();
    return G_SOURCE_REMOVE;
}

}  // namespace nimbrel::platform::gtk
