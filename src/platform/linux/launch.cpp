// Opening files the way a double-click in the file manager does. No path ever goes
// through a shell command line: programs get it as their one argument vector entry.
#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

#include <string>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/main_context.hpp"

namespace nimbrel::platform {
namespace {

// With an open display, launches carry its startup notification; without one GIO
// launches plainly. GDK's context belongs to the main loop's thread, so the launch
// itself happens there, once everything that reads files is done on the caller's.
template <typename Launch>
Result<void> launch_on_main_context(Launch launch)
{
    Result<void> done = success();
    gio::run_on_main_context([&] {
        gio::ObjectRef<GAppLaunchContext> context;
        if (GdkDisplay* display = gdk_display_get_default())
            context = gio::ObjectRef<GAppLaunchContext>::adopt(
                G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
        else
            context = gio::ObjectRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
        done = launch(context.get());
    });
    return done;
}

Result<void> open_with_default_handler(GFile* file)
{
    // Finding the handler reads the file's type, which may take as long as the disk.
    gio::ErrorSlot failure;
    const auto handler = gio::ObjectRef<GAppInfo>::adopt(g_file_query_default_handler(file, nullptr, failure.out()));
    if (!handler) return error(failure.message("no application opens this file"));
    return launch_on_main_context([&](GAppLaunchContext* context) -> Result<void> {
        GList files{file, nullptr, nullptr};
        gio::ErrorSlot launch_failure;
        if (!g_app_info_launch(handler.get(), &files, context, launch_failure.out()))
            return error(launch_failure.message("no application opens this file"));
        return success();
    });
}

Result<void> start_desktop_entry(const gio::FileFacts& facts)
{
    NIMBREL_TRY(entry, gio::load_desktop_entry(facts));
    if (entry.app)
        return launch_on_main_context([&](GAppLaunchContext* context) -> Result<void> {
            gio::ErrorSlot failure;
            if (!g_app_info_launch(G_APP_INFO(entry.app.get()), nullptr, context, failure.out()))
                return error(failure.message("the application did not start"));
            return success();
        });
    // A link entry opens its address.
    const gio::OwnedChars type(
        g_key_file_get_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
    const gio::OwnedChars url(
        g_key_file_get_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr));
    if (!type || std::string(type.get()) != G_KEY_FILE_DESKTOP_TYPE_LINK || !url || url.get()[0] == '\0')
        return error("the desktop entry starts nothing");
    return launch_on_main_context([&](GAppLaunchContext* context) -> Result<void> {
        gio::ErrorSlot failure;
        if (!g_app_info_launch_default_for_uri(url.get(), context, failure.out()))
            return error(failure.message("no application opens the link"));
        return success();
    });
}

Result<void> run_detached(const gio::FileFacts& facts)
{
    // An absolute path, because the program starts in its own folder.
    const gio::OwnedChars program(g_file_get_path(facts.file.get()));
    const gio::OwnedChars folder(g_path_get_dirname(program.get()));
    char* argv[] = {program.get(), nullptr};
    // Without DO_NOT_REAP_CHILD GLib forks twice, so the program is nobody's child to wait for.
    gio::ErrorSlot failure;
    if (!g_spawn_async(folder.get(), argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, failure.out()))
        return error(failure.message("the program did not start"));
    return success();
}

}  // namespace

Result<void> LinuxServices::launch(std::string_view path)
{
    NIMBREL_TRY(facts, gio::query_file(path));
    if (gio::is_folder(facts)) return open_with_default_handler(facts.file.get());
    if (gio::is_desktop_entry(facts)) return start_desktop_entry(facts);
    if (gio::is_program(facts)) return run_detached(facts);
    return open_with_default_handler(facts.file.get());
}

Result<void> LinuxServices::open_folder(const std::filesystem::path& folder)
{
    NIMBREL_TRY(facts, gio::query_file(folder.native()));
    if (!gio::is_folder(facts)) return error("not a folder: " + folder.string());
    return open_with_default_handler(facts.file.get());
}

}  // namespace nimbrel::platform
