#include "platform/gtk/tray.hpp"

#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <string>

#include "platform/gtk/app_icon.hpp"
#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

struct Tray::Native {
    GObjectPtr<AppIndicator> indicator;
    GObjectPtr<GtkWidget> menu;
    OnItem on_item;
    bool connected = false;  // registered with a StatusNotifier watcher
    SignalHandler connection_changed;
};

namespace {

constexpr const char* id_key = "nimbrel-tray-id";

void on_activate(GtkMenuItem* item, gpointer data)
{
    auto* tray = static_cast<Tray::Native*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), id_key));
    if (id && tray->on_item) tray->on_item(id);
}

void on_connection_changed(AppIndicator*, gboolean connected, gpointer data)
{
    static_cast<Tray::Native*>(data)->connected = connected;
}

// The XEmbed tray of the screen, found the way its clients find it: the owner of the
// screen's _NET_SYSTEM_TRAY_S<n> selection.
bool xembed_tray_present()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    GdkScreen* screen = gdk_display_get_default_screen(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Atom selection = XInternAtom(x, name.c_str(), False);
    return XGetSelectionOwner(x, selection) != None;
}

}  // namespace

Tray::Tray(std::unique_ptr<Native> native) : m(std::move(native))
{
}

Tray::~Tray()
{
    m->connection_changed.reset();
    if (m->indicator) app_indicator_set_status(m->indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    if (m->menu) gtk_widget_destroy(m->menu.get());
}

Result<std::unique_ptr<Tray>> Tray::create(const TrayMenu& menu, OnItem on_item)
{
    auto native = std::make_unique<Native>();
    native->on_item = std::move(on_item);

    GtkWidget* gtk_menu = gtk_menu_new();
    native->menu = GObjectPtr<GtkWidget>::ref_sink(gtk_menu);
    GtkWidget* secondary_target = nullptr;
    for (const auto& item : menu.items) {
        GtkWidget* widget =
            item.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
        if (!item.id.empty()) {
            g_object_set_data_full(G_OBJECT(widget), id_key, g_strdup(item.id.c_str()), g_free);
            g_signal_connect(widget, "activate", G_CALLBACK(on_activate), native.get());
            if (item.id == menu.secondary_item) secondary_target = widget;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), widget);
        gtk_widget_show(widget);
    }

    auto icon = app_icon_file();
    const std::string folder = icon ? icon->parent_path().string() : std::string();
    const std::string name = icon ? icon->stem().string() : std::string("application-x-executable");
    AppIndicator* indicator =
        folder.empty() ? app_indicator_new("nimbrel", name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
                       : app_indicator_new_with_path("nimbrel", name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                     folder.c_str());
    if (!indicator) return error("the tray icon could not be made");
    native->indicator = GObjectPtr<AppIndicator>::adopt(indicator);
    // Hosts show the title where other trays show a tooltip.
    app_indicator_set_title(indicator, menu.tooltip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(gtk_menu));
    // StatusNotifier has no double-click, and its middle click can only activate a menu
    // item: the one the host names for it.
    if (secondary_target) app_indicator_set_secondary_activate_target(indicator, secondary_target);
    // The library tells when a StatusNotifier watcher takes or drops the icon; without
    // one it falls back to an XEmbed icon, which only a tray on the screen shows.
    native->connection_changed =
        connect(indicator, "connection-changed", G_CALLBACK(on_connection_changed), native.get());
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return std::unique_ptr<Tray>(new Tray(std::move(native)));
}

bool Tray::shown() const
{
    if (app_indicator_get_status(m->indicator.get()) != APP_INDICATOR_STATUS_ACTIVE) return false;
    return m->connected || xembed_tray_present();
}

bool GtkDesktop::tray_shown() const
{
    return m->tray && m->tray->shown();
}

}  // namespace nimbrel::platform::gtk
