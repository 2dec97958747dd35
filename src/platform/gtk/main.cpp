// The program on a Linux desktop: one copy per user, the host on GTK and WebKitGTK,
// run until the tray's Quit or a terminating signal.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "host/host.hpp"
#include "host/startup.hpp"
#include "platform/gtk/app_icon.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/linux/linux_services.hpp"

using namespace nimbrel;

namespace {

int fail(const std::string& reason)
{
    std::fprintf(stderr, "error while running Nimbrel: %s\n", reason.c_str());
    return 1;
}

gboolean on_signal(gpointer data)
{
    // Between two events, so no command and no file write is cut short.
    static_cast<platform::Desktop*>(data)->request_exit(0);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main()
{
    // Placement, shapes and the tray are X11 work.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the X11 display");
    g_set_prgname("nimbrel");
    g_set_application_name("Nimbrel");

    auto folder = platform::gtk::instance_folder();
    if (!folder) return fail(folder.error());
    auto claim = platform::gtk::claim_instance(*folder);
    if (!claim) return fail(claim.error());
    if (claim->handed_over) return 0;

    platform::LinuxServices services;
    auto loaded = host::load_startup_config(services);
    if (!loaded) return fail(loaded.error());

    platform::gtk::install_default_window_icon();
    platform::gtk::GtkDesktop desktop;
    state::AppState state(std::move(loaded->config), std::move(loaded->set_aside));
    host::Host host(state, desktop, services);
    desktop.set_events(host);
    desktop.serve_second_starts(claim->listener.release());
    g_unix_signal_add(SIGINT, on_signal, &desktop);
    g_unix_signal_add(SIGTERM, on_signal, &desktop);

    if (auto started = host.start(loaded->first_run); !started) return fail(started.error());
    return desktop.run();
}
