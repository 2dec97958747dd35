// Files dragged onto a window. WebKit keeps the paths of dropped files from the page,
// so the drag is taken natively on the web view, before WebKit's own handlers, and
// told to the page as the phases DropSequence works out.
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

// How long a leave waits for the drop that may follow it.
constexpr guint leave_grace_ms = 50;

GdkAtom uri_list_target(GtkWidget* widget, GdkDragContext* context)
{
    const TargetListPtr wanted(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_uri_targets(wanted.get(), 0);
    return gtk_drag_dest_find_target(widget, context, wanted.get());
}

// The host forms what the page is told.
void tell(WindowEntry& entry, std::vector<DropMessage>& messages)
{
    HostEvents* events = entry.owner->events;
    if (!events) return;
    const std::string& label = entry.window_spec.label;
    for (auto& m : messages)
        events->on_file_drop(label, {m.phase, m.paths ? std::move(*m.paths) : std::vector<std::string>{}, double(m.x),
                                     double(m.y)});
}

std::vector<std::string> paths_of(GtkSelectionData* data)
{
    std::vector<std::string> paths;
    const GStrvPtr uris(gtk_selection_data_get_uris(data));
    for (gchar** uri = uris.get(); uri && *uri; ++uri) {
        // Only local files have paths; other URIs are left out.
        if (GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr)); path) paths.emplace_back(path.get());
    }
    return paths;
}

void cancel_leave_timer(WindowEntry& entry)
{
    entry.drop_timer.reset();
}

gboolean on_leave_settled(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.drop_timer.release();  // this source ends with the return
    std::vector<DropMessage> out;
    entry.drop.leave_settled(out);
    tell(entry, out);
    return G_SOURCE_REMOVE;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    GdkAtom target = uri_list_target(widget, context);
    if (target == GDK_NONE) return FALSE;  // not files: WebKit's own drag handling
    cancel_leave_timer(entry);
    std::vector<DropMessage> out;
    if (entry.drop.motion(x, y, out)) gtk_drag_get_data(widget, context, target, time);
    tell(entry, out);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!entry.drop.active()) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    entry.drop.leave();
    if (!entry.drop_timer) entry.drop_timer = SourceId(g_timeout_add(leave_grace_ms, on_leave_settled, &entry));
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    GdkAtom target = uri_list_target(widget, context);
    if (target == GDK_NONE) return FALSE;
    cancel_leave_timer(entry);
    entry.drop.drop(x, y);
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
             gpointer user)
{
    auto& entry = *static_cast<WindowEntry*>(user);
    if (!entry.drop.active()) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto paths = paths_of(data);
    std::vector<DropMessage> out;
    if (entry.drop.dropping()) {
        const bool any = !paths.empty();
        entry.drop.dropped(std::move(paths), out);
        gtk_drag_finish(context, any, FALSE, time);
    } else {
        entry.drop.paths_arrived(std::move(paths), out);
    }
    tell(entry, out);
}

}  // namespace

void watch_file_drops(WindowEntry& entry)
{
    GtkWidget* view = GTK_WIDGET(entry.view);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), &entry);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), &entry);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), &entry);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), &entry);
}

}  // namespace nimbrel::platform::gtk
