// The file dialogs. The open dialog the pie editor asks for: files only, one or several, with the
// page's title and filters. On Linux programs, scripts and AppImages carry no extension,
// so "All files" comes first and is what the dialog shows; the page's filter (with
// desktop entries added, since on Linux they are what a launcher shortcut is) is one
// click away. The save dialog (an export) offers a name and asks before it overwrites.
// Both are sized to fit the monitor they open on.
#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>

#include "platform/gtk/native.hpp"
#include "support/texts.hpp"

namespace nimbrel::platform::gtk {

namespace {

struct PendingDialog {
    PendingDialog() { g_weak_ref_init(&asked_from, nullptr); }
    ~PendingDialog() { g_weak_ref_clear(&asked_from); }
    PendingDialog(const PendingDialog&) = delete;
    PendingDialog& operator=(const PendingDialog&) = delete;

    // Our own reference: GTK destroys a dialog closed from its frame or with Escape by
    // itself, and the object must outlive that until it is let go here.
    GObjectPtr<GtkWidget> dialog;
    SignalHandler response;  // after the dialog: disconnected while the dialog is still held
    Desktop::FilesChosen done;
    GWeakRef asked_from;  // the window that asked, while it lives
};

// The keyboard goes back to the window that asked: left alone, the window manager
// hands it to whichever window it picks, or to none.
void refocus(PendingDialog& pending)
{
    auto window = GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&pending.asked_from)));
    if (!window || !gtk_widget_get_visible(window.get()) || gtk_widget_in_destruction(window.get())) return;
    guint32 time = GDK_CURRENT_TIME;
    if (GdkWindow* gdk_window = gtk_widget_get_window(window.get()); gdk_window && GDK_IS_X11_WINDOW(gdk_window))
        time = gdk_x11_get_server_time(gdk_window);
    gtk_window_present_with_time(GTK_WINDOW(window.get()), time);
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window.get()))) gtk_widget_grab_focus(child);
}

// "lnk" → "*.[lL][nN][kK]": GTK 3's patterns match case-sensitively.
std::string pattern_for(const std::string& extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters)
{
    GtkFileFilter* everything = gtk_file_filter_new();
    gtk_file_filter_set_name(everything, tr("All files").c_str());
    gtk_file_filter_add_pattern(everything, "*");
    gtk_file_chooser_add_filter(chooser, everything);  // the first is the one shown
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        bool has_desktop = false;
        for (const std::string& extension : filter.extensions) {
            has_desktop = has_desktop || extension == "desktop";
            gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
        }
        if (!has_desktop) gtk_file_filter_add_pattern(gtk_filter, pattern_for("desktop").c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

gboolean forget(gpointer data)
{
    auto* pending = static_cast<PendingDialog*>(data);
    // Destroyed rather than merely hidden: a popup inside it (the location entry's
    // completions) would otherwise keep its grab and swallow the next key.
    gtk_widget_destroy(pending->dialog.get());
    // The dialog is gone, so the focus it gave up can be placed.
    refocus(*pending);
    delete pending;
    return G_SOURCE_REMOVE;
}

// GTK's own size for the dialog (1096 × 775 with common fonts) runs off small screens:
// it is kept within the work area of the monitor it opens on, and centred there.
void fit_to_monitor(GtkWindow* dialog, GtkWindow* parent)
{
    const auto found = work_area(parent ? GTK_WIDGET(parent) : GTK_WIDGET(dialog));
    if (!found) return;
    const GdkRectangle area = *found;
    // Room for the window manager's frame and a margin around it.
    const int most_width = std::max(320, area.width * 9 / 10);
    const int most_height = std::max(240, area.height * 85 / 100);
    GdkGeometry limits{};
    limits.max_width = most_width;
    limits.max_height = most_height;
    gtk_window_set_geometry_hints(dialog, nullptr, &limits, GDK_HINT_MAX_SIZE);
    int width = 0, height = 0;
    gtk_window_get_size(dialog, &width, &height);
    width = std::min(width > 0 ? width : most_width, most_width);
    height = std::min(height > 0 ? height : most_height, most_height);
    gtk_window_resize(dialog, width, height);
    gtk_window_move(dialog, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void on_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingDialog*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        const gio::OwnedObjectList files(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
        for (GSList* item = files.get(); item; item = item->next) {
            if (GCharPtr path(g_file_get_path(G_FILE(item->data))); path) paths.emplace_back(path.get());
        }
    }
    pending->response.reset();
    gtk_widget_hide(GTK_WIDGET(dialog));
    pending->done(std::move(paths));
    // The dialog is still emitting this signal: it is let go once that is over.
    g_idle_add(forget, pending);
}

// The dialog itself rather than the portal-capable native one: only it can be sized, and
// the open and save dialogs then look and behave alike.
GtkFileChooser* show_chooser(WindowEntry& entry, GtkFileChooserAction action, const std::string& title,
                             const std::string& accept_label, const std::filesystem::path& start_folder,
                             Desktop::FilesChosen done)
{
    GtkWindow* parent = entry.window && gtk_widget_get_visible(entry.window) ? GTK_WINDOW(entry.window) : nullptr;
    auto pending = std::make_unique<PendingDialog>();
    const std::string accept = "_" + accept_label;
    pending->dialog = GObjectPtr<GtkWidget>::share(gtk_file_chooser_dialog_new(
        title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL, accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr));
    pending->done = std::move(done);
    if (entry.window) g_weak_ref_set(&pending->asked_from, entry.window);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Without a folder GTK opens on "Recent", which is empty for a new user.
    const std::string folder = start_folder.empty() ? g_get_home_dir() : start_folder.string();
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    GtkWindow* window = GTK_WINDOW(pending->dialog.get());
    gtk_window_set_modal(window, parent != nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    PendingDialog* waiting = pending.release();  // let go once the response is over
    waiting->response = connect(window, "response", G_CALLBACK(on_response), waiting);
    return chooser;
}

void present(GtkFileChooser* chooser, WindowEntry& entry)
{
    GtkWindow* parent = entry.window && gtk_widget_get_visible(entry.window) ? GTK_WINDOW(entry.window) : nullptr;
    GtkWindow* window = GTK_WINDOW(chooser);
    gtk_widget_show(GTK_WIDGET(window));
    fit_to_monitor(window, parent);
}

}  // namespace

void open_file_dialog(WindowEntry& entry, const FileDialogOptions& options, Desktop::FilesChosen done)
{
    GtkFileChooser* chooser = show_chooser(entry, GTK_FILE_CHOOSER_ACTION_OPEN, options.title, options.accept_label,
                                           options.start_folder, std::move(done));
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    add_filters(chooser, options.filters);
    present(chooser, entry);
}

void save_file_dialog(WindowEntry& entry, const SaveDialogOptions& options, Desktop::FilesChosen done)
{
    GtkFileChooser* chooser = show_chooser(entry, GTK_FILE_CHOOSER_ACTION_SAVE, options.title, options.accept_label,
                                           options.start_folder, std::move(done));
    // A name that is taken is the user's to overwrite, after GTK asks.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, options.suggested_name.c_str());
    // The page's filter first, so a save shows what it is about to be among.
    for (const FileFilter& filter : options.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    GtkFileFilter* everything = gtk_file_filter_new();
    gtk_file_filter_set_name(everything, tr("All files").c_str());
    gtk_file_filter_add_pattern(everything, "*");
    gtk_file_chooser_add_filter(chooser, everything);
    present(chooser, entry);
}

}  // namespace nimbrel::platform::gtk
