// Files dragged onto a window. WebKit keeps the paths of dropped files from the page,
// so the drag is taken natively on the web view and told to the page as four phases:
// enter (with the paths), over, drop (with the paths) and leave.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {


GdkAtom uri_list_target(GtkWidget* widget, GdkDragContext* context)
{
    GtkTargetList* wanted = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(wanted, 0);
    GdkAtom target = gtk_drag_dest_find_target(widget, context, wanted);
    gtk_target_list_unref(wanted);
    return target;
}

void tell(WindowEntry& entry, const char* phase, const std::vector<std::string>* paths)
{
    nlohmann::json message = {{"type", "drop"}, {"phase", phase}, {"x", entry.drop.x}, {"y", entry.drop.y}};
    if (paths) message["paths"] = *paths;
    deliver_to_page(entry, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::vector<std::string> paths_of(GtkSelectionData* data)
{
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        // Only local files have paths; other URIs are left out.
        if (GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr)); path) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

void end_drag(WindowEntry& entry)
{
    if (entry.drop.pending_leave) g_source_remove(entry.drop.pending_leave);
    entry.drop = DropState{};
}

gboolean leave_now(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.drop.pending_leave = 0;
    const bool told = entry.drop.inside;
    end_drag(entry);
    if (told) tell(entry, "leave", nullptr);
    return G_SOURCE_REMOVE;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    GdkAtom target = uri_list_target(widget, context);
    if (target == GDK_NONE) return FALSE;  // not files: WebKit's own drag handling
    if (entry.drop.pending_leave) {
        g_source_remove(entry.drop.pending_leave);
        entry.drop.pending_leave = 0;
    }
    entry.drop.x = x;
    entry.drop.y = y;
    if (!entry.drop.asked) {
        // The paths come with the data; "enter" is told once they have arrived.
        entry.drop.asked = true;
        gtk_drag_get_data(widget, context, target, time);
    } else if (entry.drop.inside) {
        tell(entry, "over", nullptr);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!entry.drop.asked) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave right before every drop; a drop that follows cancels it.
    if (!entry.drop.pending_leave) entry.drop.pending_leave = g_timeout_add(50, leave_now, &entry);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    GdkAtom target = uri_list_target(widget, context);
    if (target == GDK_NONE) return FALSE;
    if (entry.drop.pending_leave) {
        g_source_remove(entry.drop.pending_leave);
        entry.drop.pending_leave = 0;
    }
    entry.drop.x = x;
    entry.drop.y = y;
    entry.drop.dropping = true;
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint, guint time,
             gpointer user)
{
    auto& entry = *static_cast<WindowEntry*>(user);
    if (!entry.drop.asked && !entry.drop.dropping) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const auto paths = paths_of(data);
    if (entry.drop.dropping) {
        if (!entry.drop.inside) tell(entry, "enter", &paths);
        entry.drop.x = x;
        entry.drop.y = y;
        tell(entry, "drop", &paths);
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        end_drag(entry);
        return;
    }
    if (!entry.drop.inside) {
        entry.drop.inside = true;
        tell(entry, "enter", &paths);
    }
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
