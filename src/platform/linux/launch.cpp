// Opening files the way a double-click in the file manager does. No path ever goes
// through a shell command line: programs get it as their one argument vector entry.
#include <gio/gdesktopappinfo.h>

#include <memory>
#include <string>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/main_context.hpp"

namespace nimbrel::platform {
namespace {

// The toolkit's launch context carries its startup notification; without a toolkit GIO
// launches plainly. The toolkit's context belongs to the main loop's thread, so the
// launch itself happens there, once everything that reads files is done on the caller's.
template <typename Launch>
Result<void> launch_on_main_context(Toolkit* toolkit, Launch launch)
{
    Result<void> done = success();
    gio::run_on_main_context([&] {
        auto context = toolkit ? toolkit->launch_context()
                               : gio::ObjectRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
        done = launch(context.get());
    });
    return done;
}

// The application that opens files of the facts' content type, as the file manager
// would pick it; this reads the MIME database, never the file.
Result<void> open_with_default_handler(const gio::FileFacts& facts, Toolkit* toolkit)
{
    const auto handler =
        gio::ObjectRef<GAppInfo>::adopt(g_app_info_get_default_for_type(facts.content_type.c_str(), FALSE));
    if (!handler) return error(ErrorKind::not_found, "no application opens this file");
    auto file = gio::ObjectRef<GFile>::adopt(g_file_new_for_path(facts.path.c_str()));
    return launch_on_main_context(toolkit, [&](GAppLaunchContext* context) -> Result<void> {
        GList files{file.get(), nullptr, nullptr};
        gio::ErrorSlot launch_failure;
        if (!g_app_info_launch(handler.get(), &files, context, launch_failure.out()))
            return error(launch_failure.message("no application opens this file"));
        return success();
    });
}

// What starts a desktop entry, from its text read with the facts.
Result<Services::StartLaunch> desktop_entry_start(const gio::FileFacts& facts,
                                                 const std::shared_ptr<Toolkit>& toolkit)
{
    NIMBREL_TRY(loaded, gio::load_desktop_entry(facts));
    auto entry = std::make_shared<gio::DesktopEntry>(std::move(loaded));
    if (entry->app)
        return Services::StartLaunch([entry, toolkit]() -> Result<void> {
            return launch_on_main_context(toolkit.get(), [&](GAppLaunchContext* context) -> Result<void> {
                gio::ErrorSlot failure;
                if (!g_app_info_launch(G_APP_INFO(entry->app.get()), nullptr, context, failure.out()))
                    return error(failure.message("the application did not start"));
                return success();
            });
        });
    // A link entry opens its address.
    const gio::OwnedChars type(
        g_key_file_get_string(entry->keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
    auto url = std::make_shared<gio::OwnedChars>(
        g_key_file_get_string(entry->keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr));
    if (!type || std::string(type.get()) != G_KEY_FILE_DESKTOP_TYPE_LINK || !url->get() || url->get()[0] == '\0')
        return error("the desktop entry starts nothing");
    return Services::StartLaunch([url, toolkit]() -> Result<void> {
        return launch_on_main_context(toolkit.get(), [&](GAppLaunchContext* context) -> Result<void> {
            gio::ErrorSlot failure;
            if (!g_app_info_launch_default_for_uri(url->get(), context, failure.out()))
                return error(failure.message("no application opens the link"));
            return success();
        });
    });
}

Result<void> run_detached(const std::string& program)
{
    // An absolute path, because the program starts in its own folder.
    auto file = gio::ObjectRef<GFile>::adopt(g_file_new_for_path(program.c_str()));
    const gio::OwnedChars absolute(g_file_get_path(file.get()));
    const gio::OwnedChars folder(g_path_get_dirname(absolute.get()));
    char* argv[] = {absolute.get(), nullptr};
    // Without DO_NOT_REAP_CHILD GLib forks twice, so the program is nobody's child to wait for.
    gio::ErrorSlot failure;
    if (!g_spawn_async(folder.get(), argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, failure.out()))
        return error(failure.message("the program did not start"));
    return success();
}

}  // namespace

Result<Services::StartLaunch> LinuxServices::prepare_launch(std::string_view path)
{
    NIMBREL_TRY(read, read_facts(path));
    auto facts = std::make_shared<gio::FileFacts>(std::move(read));
    switch (facts->kind) {
        case gio::FileFacts::Kind::desktop_entry:
            return desktop_entry_start(*facts, m_toolkit);
        case gio::FileFacts::Kind::program:
            return StartLaunch([facts] { return run_detached(facts->path); });
        case gio::FileFacts::Kind::folder:
        case gio::FileFacts::Kind::other:
            break;
    }
    return StartLaunch([facts, toolkit = m_toolkit] { return open_with_default_handler(*facts, toolkit.get()); });
}

Result<void> LinuxServices::launch(std::string_view path)
{
    NIMBREL_TRY(start, prepare_launch(path));
    return start();
}

Result<void> LinuxServices::open_folder(const std::filesystem::path& folder)
{
    // The program's own folder: read here, whatever reads the user's files.
    NIMBREL_TRY(facts, gio::read_file_facts(folder.native()));
    if (facts.kind != gio::FileFacts::Kind::folder) return error("not a folder: " + folder.string());
    return open_with_default_handler(facts, m_toolkit.get());
}

}  // namespace nimbrel::platform
