// Under Xwayland on GNOME Shell 43, an X window that its program moves onto another
// monitor gets no pointer events there until it is mapped again: mutter's own hit test
// finds it, yet the X server never sees the pointer enter (measured: an orb dragged onto
// the second monitor opened no pie on a rest there; unmapped and mapped again, it did,
// and so did one placed there at start). So once a move has taken such a window onto
// another monitor and no button is held any more, the window is mapped again, where it is.
#include <gdk/gdkx.h>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

constexpr guint remap_check_ms = 100;

GdkMonitor* monitor_under_centre(GtkWidget* window, PixelPoint corner)
{
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    return gdk_display_get_monitor_at_point(gtk_widget_get_display(window), corner.x + width / 2,
                                            corner.y + height / 2);
}

bool a_button_is_held(GtkWidget* window)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(window));
    if (!pointer || !root) return false;
    GdkModifierType mask{};
    gdk_window_get_device_position(root, pointer, nullptr, nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

gboolean on_remap_due(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    // A drag still going on keeps its window: mapping it again would end the grab.
    if (a_button_is_held(entry.window)) return G_SOURCE_CONTINUE;
    entry.remap_timer.release();  // this source ends by returning G_SOURCE_REMOVE
    GdkWindow* gdk_window = gtk_widget_get_window(entry.window);
    if (gdk_window && gtk_widget_get_mapped(entry.window)) {
        gdk_window_hide(gdk_window);
        gdk_window_show_unraised(gdk_window);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void remap_after_monitor_change(WindowEntry& entry, PixelPoint from, PixelPoint to)
{
    if (entry.owner->shape_refresh != GtkDesktop::Native::ShapeRefresh::every_frame) return;
    if (entry.remap_timer || !gtk_widget_get_mapped(entry.window)) return;
    if (monitor_under_centre(entry.window, from) == monitor_under_centre(entry.window, to)) return;
    entry.remap_timer = SourceId(g_timeout_add(remap_check_ms, on_remap_due, &entry));
}

}  // namespace nimbrel::platform::gtk
