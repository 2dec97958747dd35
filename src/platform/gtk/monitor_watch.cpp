#include "platform/gtk/monitor_watch.hpp"

namespace nimbrel::platform::gtk {

MonitorWatch::MonitorWatch(GdkDisplay* display, std::function<void()> changed) : m_changed(std::move(changed))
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

// A Wayland output is announced before its geometry (sway's new output read 0 × 0 in
// between): the core hears of it once it has one, which its own notice then tells.
bool MonitorWatch::every_monitor_measured() const
{
    for (const auto& [monitor, signals] : m_monitor_signals) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        if (area.width <= 0 || area.height <= 0) return false;
    }
    return true;
}

gboolean MonitorWatch::on_idle(gpointer self)
{
    auto* watch = static_cast<MonitorWatch*>(self);
    watch->m_idle.release();
    if (watch->every_monitor_measured()) watch->m_changed();
    return G_SOURCE_REMOVE;
}

}  // namespace nimbrel::platform::gtk
