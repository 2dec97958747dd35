// The compositing path sets itself up the first time its window is shown: GL in both
// processes and, without a GPU, the software rasteriser compiling its shaders. That made
// the first pie after start take half a second where every later one takes a fifth. So
// a hidden window on that path is shown once as soon as its page has loaded, before
// its page has drawn anything and letting every click through, and hidden again.
#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

// Long enough for the first frames to be drawn on a loaded two-core machine.
constexpr guint warm_up_ms = 600;

void finish_warm_up(WindowEntry& entry, bool keep_shown)
{
    if (!keep_shown) gtk_widget_hide(entry.window);
    apply_shape(entry);  // the window's own shapes again
}

gboolean on_warmed_up(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.warm_up_timer.release();  // this source ends by returning G_SOURCE_REMOVE
    finish_warm_up(entry, false);
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The first load only: after a rare death of the web process, the first opening
    // pays for the set-up again, as every first opening did before.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!entry.window || gtk_widget_get_visible(entry.window)) return;
    // Without a compositing manager the clear window would be drawn black.
    if (!gdk_screen_is_composited(gtk_widget_get_screen(entry.window))) return;
    entry.warm_up_timer = SourceId(g_timeout_add(warm_up_ms, on_warmed_up, &entry));
    apply_shape(entry);
    gtk_widget_show(entry.window);
}

}  // namespace

void warm_up_when_loaded(WindowEntry& entry)
{
    if (!entry.window_spec.transparent) return;  // only a transparent window can be shown unseen
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

void end_warm_up(WindowEntry& entry, bool keep_shown)
{
    if (!entry.warm_up_timer) return;
    entry.warm_up_timer.reset();
    finish_warm_up(entry, keep_shown);
}

}  // namespace nimbrel::platform::gtk
