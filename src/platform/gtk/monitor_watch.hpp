#pragma once

// Hears the monitors change while the program runs: one comes or goes, or one's
// geometry, scale or work area moves. A burst of such news (an undocked laptop loses
// several outputs, a new mode changes geometry and scale at once) is reported once, when
// the main loop has nothing else to do.

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace nimbrel::platform::gtk {

class MonitorWatch {
public:
    // Watches `display`, which must outlive the watch.
    MonitorWatch(GdkDisplay* display, std::function<void()> changed);
    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;
    ~MonitorWatch();

private:
    static void on_monitor_added(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
    static void on_monitor_removed(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
    static void on_screen_news(GdkScreen* screen, gpointer self);
    static void on_monitor_news(GObject* monitor, GParamSpec* property, gpointer self);
    static gboolean on_idle(gpointer self);
    void watch(GdkMonitor* monitor);
    void report_soon();
    bool layout_usable() const;

    GdkDisplay* m_display;
    std::function<void()> m_changed;
    std::vector<SignalHandler> m_display_signals;
    // Each monitor's own; a removed monitor's go with it.
    std::map<GdkMonitor*, std::vector<SignalHandler>> m_monitor_signals;
    SourceId m_idle;
};

}  // namespace nimbrel::platform::gtk
