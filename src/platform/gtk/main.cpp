// The program on a Linux desktop: one copy per user, the host on GTK and WebKitGTK,
// run until the tray's Quit or a terminating signal.
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/asked_hub.hpp"
#include "host/host.hpp"
#include "host/startup.hpp"
#include "platform/gtk/app_icon.hpp"
#include "platform/gtk/display_choice.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/file_reader.hpp"
#include "platform/linux/gettext_catalogue.hpp"
#include "platform/linux/glib_handles.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/posix/single_instance.hpp"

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

// The folder of the program's translations, found from the program's own place.
std::filesystem::path locale_folder()
{
    std::error_code failure;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) return NIMBREL_LOCALE_FOLDER;
    return platform::find_locale_folder(program.parent_path(), NIMBREL_LOCALE_FROM_PROGRAM);
}

struct CommandLine {
    std::optional<std::string> open_hub;  // --open-hub: a hub's name or id, as the user typed it
};

// --help and --version answer without a display; anything else on the command line but
// --open-hub is refused.
std::optional<int> answer_command_line(int& argc, char**& argv, CommandLine& asked)
{
    gboolean show_version = FALSE;
    platform::gio::OwnedChars open_hub;
    GOptionEntry entries[] = {
        {"open-hub", 0, 0, G_OPTION_ARG_STRING, open_hub.out(), nullptr, nullptr},
        {"version", 'v', 0, G_OPTION_ARG_NONE, &show_version, nullptr, nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    const platform::gio::OwnedOptionContext owned(g_option_context_new(nullptr));
    GOptionContext* context = owned.get();
    // GLib keeps pointers to these texts, which live until the parse is done.
    const std::string open_hub_text =
        tr("Open the pie of the hub with this name or id, with the keyboard focus, as its shortcut does "
           "(starting Nimbrel first if it is not running); bind it to keys in the desktop's own settings");
    // Translators: what --open-hub takes, shown in --help as --open-hub=NAME-OR-ID.
    const std::string open_hub_value = tr("NAME-OR-ID");
    const std::string version_text = tr("Show the version and exit");
    entries[0].description = open_hub_text.c_str();
    entries[0].arg_description = open_hub_value.c_str();
    entries[1].description = version_text.c_str();
    g_option_context_set_summary(
        context, (tr("Launch your shortcuts from round hubs on the desktop. Rest the pointer on an orb to\n"
                     "open its pie; right-click it to edit. Starting Nimbrel again shows its settings.") +
                  "\n" + tr("An unknown hub for --open-hub ends with exit status 1, the running copy unchanged."))
                     .c_str());
    g_option_context_add_main_entries(context, entries, nullptr);
    platform::gio::ErrorSlot failure;
    if (!g_option_context_parse(context, &argc, &argv, failure.out())) {
        std::fprintf(stderr, "nimbrel: %s (see nimbrel --help)\n", failure.message("bad option").c_str());
        return 2;
    }
    if (argc > 1) {
        std::fprintf(stderr, "nimbrel: unexpected argument \"%s\" (see nimbrel --help)\n", argv[1]);
        return 2;
    }
    if (show_version) {
        std::printf("Nimbrel %s\n", NIMBREL_VERSION);
        return 0;
    }
    if (open_hub) {
        asked.open_hub = open_hub.get();
        if (asked.open_hub->empty() || asked.open_hub->size() > platform::max_asked_hub_bytes) {
            std::fprintf(stderr, "nimbrel: %s\n",
                         host::asked_hub_refusal(ErrorKind::invalid_argument, *asked.open_hub).c_str());
            return 2;
        }
    }
    return std::nullopt;
}

// The files the user names are read by nimbrel-reader processes (file_reader.hpp).
// Without the reader the program still works, reading them itself, but then a read on
// a stalled mount can keep it from ending; so it says so.
platform::FileReading file_reading()
{
    std::error_code failure;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        std::fprintf(stderr, "nimbrel: cannot tell where the program is (%s); files are read in the program itself\n",
                     failure.message().c_str());
        return {};
    }
    auto reader = platform::find_reader(program.parent_path(), NIMBREL_READER_FROM_PROGRAM);
    if (!reader) {
        std::fprintf(stderr, "nimbrel: %s; files are read in the program itself\n", reader.error().c_str());
        return {};
    }
    return {platform::FileReading::Where::reader_process, {reader->string()}};
}

}  // namespace

int main(int argc, char** argv)
{
    // Every text in the user's language, as the environment chooses it for gettext.
    std::setlocale(LC_ALL, "");
    use_catalogue(platform::gettext_catalogue("nimbrel", locale_folder()));
    CommandLine asked;
    if (auto answered = answer_command_line(argc, argv, asked)) return *answered;
    // Placing windows needs X11, or layer surfaces on Wayland.
    const auto backend = platform::gtk::choose_display_backend();
    gdk_set_allowed_backends(platform::gtk::gdk_backend_name(backend));
    // The pie draws through WebKit's compositing path (the only one that clears a
    // transparent view between frames). Where GL is done in software (virtual
    // machines, remote desktops), painting its tiles through GL stalls the web process
    // for whole frames: the pointer moves and the leave that close the pie arrive late
    // or not at all. The pages are small enough for the CPU everywhere. The web process
    // inherits this; a user's own choice stands.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    if (!gtk_init_check(nullptr, nullptr))
        return fail(backend == platform::gtk::DisplayBackend::wayland ? "cannot open the Wayland display"
                                                                      : "cannot open the X11 display");
    // No process we start holds the display for us once we are gone.
    if (auto* display = GDK_IS_X11_DISPLAY(gdk_display_get_default()) ? gdk_display_get_default() : nullptr)
        ::fcntl(ConnectionNumber(gdk_x11_display_get_xdisplay(display)), F_SETFD, FD_CLOEXEC);
    g_set_prgname("nimbrel");
    g_set_application_name("Nimbrel");

    auto folder = platform::gtk::instance_folder();
    if (!folder) return fail(folder.error());
    platform::gtk::LaterStartRequest request;
    if (asked.open_hub) request = {platform::gtk::LaterStartRequest::Kind::open_hub, *asked.open_hub};
    auto claim = platform::gtk::claim_instance(*folder, request);
    if (!claim) return fail(claim.error());
    if (claim->handed_over) {
        if (claim->answer) return 0;
        // The running copy changed nothing; it says only why, the text is ours.
        std::fprintf(stderr, "nimbrel: %s\n", host::asked_hub_refusal(claim->answer.kind(), request.hub).c_str());
        return 1;
    }

    platform::LinuxServices services(file_reading(), platform::gtk::toolkit());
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
    // No copy was running to ask: this one opens the hub itself once it stands.
    if (asked.open_hub) {
        if (auto opened = desktop.open_asked_hub(*asked.open_hub); !opened)
            std::fprintf(stderr, "nimbrel: %s; Nimbrel runs on without it\n", opened.error().c_str());
    }
    return desktop.run();
}
