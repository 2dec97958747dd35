// Opening files the way a double-click in the file manager does. No path ever goes
// through a shell command line: programs get it as their one argument vector entry.
#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

#include <string>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/linux_services.hpp"

namespace nimbrel::platform {
namespace {

// With an open display, launches carry its startup notification; without one GIO
// launches plainly.
gio::ObjectRef<GAppLaunchContext> launch_context()
{
    if (GdkDisplay* display = gdk_display_get_default())
        return gio::ObjectRef<GAppLaunchContext>::adopt(
            G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    return gio::ObjectRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
}

Result<void> open_with_default_handler(GFile* file)
{
    const gio::OwnedChars uri(g_file_get_uri(file));
    const auto context = launch_context();
    gio::ErrorSlot failure;
    if (!g_app_info_launch_default_for_uri(uri.get(), context.get(), failure.out()))
        return error(failure.message("no application opens this file"));
    return success();
}

Result<void> start_desktop_entry(const gio::FileFacts& facts)
{
    NIMBREL_TRY(entry, gio::load_desktop_entry(facts));
    const auto context = launch_context();
    gio::ErrorSlot failure;
    if (entry.app) {
        if (!g_app_info_launch(G_APP_INFO(entry.app.get()), nullptr, context.get(), failure.out()))
            return error(failure.message("the application did not start"));
        return success();
    }
    // A link entry opens its address.
    const gio::OwnedChars type(
        g_key_file_get_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
    const gio::OwnedChars url(
        g_key_file_get_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr));
    if (!type || std::string(type.get()) != G_KEY_FILE_DESKTOP_TYPE_LINK || !url || url.get()[0] == '\0')
        return error("the desktop entry starts nothing");
    if (!g_app_info_launch_default_for_uri(url.get(), context.get(), failure.out()))
        return error(failure.message("no application opens the link"));
    return success();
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
