// The file-open dialog the pie editor asks for: files only, one or several, with the
// page's title and filters. Desktop entries are offered beside the page's extensions,
// since on Linux they are what a launcher shortcut is.
#include <nlohmann/json.hpp>

#include <cctype>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

using nlohmann::json;

struct PendingDialog {
    GObjectPtr<GtkFileChooserNative> dialog;
    bool multiple = false;
    std::function<void(std::string)> answer;
};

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

void add_filters(GtkFileChooser* chooser, const json& filters)
{
    if (!filters.is_array()) return;
    for (const json& filter : filters) {
        if (!filter.is_object()) continue;
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        const std::string name =
            filter.contains("name") && filter["name"].is_string() ? filter["name"].get<std::string>() : "";
        gtk_file_filter_set_name(gtk_filter, name.c_str());
        bool has_desktop = false;
        if (filter.contains("extensions") && filter["extensions"].is_array())
            for (const json& extension : filter["extensions"])
                if (extension.is_string()) {
                    const auto text = extension.get<std::string>();
                    has_desktop = has_desktop || text == "desktop";
                    gtk_file_filter_add_pattern(gtk_filter, pattern_for(text).c_str());
                }
        if (!has_desktop) gtk_file_filter_add_pattern(gtk_filter, pattern_for("desktop").c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

gboolean forget(gpointer data)
{
    delete static_cast<PendingDialog*>(data);
    return G_SOURCE_REMOVE;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingDialog*>(data);
    json chosen = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        json paths = json::array();
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item; item = item->next) {
            if (GCharPtr path(g_file_get_path(G_FILE(item->data))); path) paths.push_back(path.get());
        }
        g_slist_free_full(files, g_object_unref);
        if (!paths.empty()) chosen = pending->multiple ? paths : paths.front();
    }
    g_signal_handlers_disconnect_by_data(dialog, data);
    pending->answer(chosen.dump(-1, ' ', false, json::error_handler_t::replace));
    // The dialog is still emitting this signal: it is let go once that is over.
    g_idle_add(forget, pending);
}

}  // namespace

void open_file_dialog(WindowEntry& entry, const std::string& options_json, std::function<void(std::string)> answer)
{
    const json body = json::parse(options_json, nullptr, false);
    const json options = body.is_object() && body.contains("options") ? body["options"] : json::object();
    const std::string title =
        options.contains("title") && options["title"].is_string() ? options["title"].get<std::string>() : "Open";
    const bool multiple =
        options.contains("multiple") && options["multiple"].is_boolean() ? options["multiple"].get<bool>() : false;

    GtkWindow* parent = entry.window && gtk_widget_get_visible(entry.window) ? GTK_WINDOW(entry.window) : nullptr;
    auto pending = std::make_unique<PendingDialog>();
    pending->dialog = GObjectPtr<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
    pending->multiple = multiple;
    pending->answer = std::move(answer);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (options.contains("filters")) add_filters(chooser, options["filters"]);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), parent != nullptr);
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(pending->dialog.get());
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending.release());
    gtk_native_dialog_show(dialog);
}

}  // namespace nimbrel::platform::gtk
