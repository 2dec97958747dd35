#include "platform/linux/file_kind.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/file_descriptor.hpp"
#include "support/os_error.hpp"

namespace nimbrel::platform::gio {

namespace {

// A regular file, opened without waiting on it: it may have been swapped for a FIFO or a
// device since it was looked at. `size` is its size when opened.
Result<FileDescriptor> open_regular(const char* path, std::uintmax_t& size)
{
    FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return os_error(errno);
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0) return os_error(errno);
    if (!S_ISREG(facts.st_mode)) return error(ErrorKind::invalid_argument, "not a regular file");
    size = facts.st_size < 0 ? 0 : static_cast<std::uintmax_t>(facts.st_size);
    return file;
}

// The first bytes of a regular file; 0 when there are none.
std::size_t read_head(const char* path, std::array<char, 4>& head)
{
    std::uintmax_t size = 0;
    auto file = open_regular(path, size);
    if (!file) return 0;
    const ssize_t got = ::read(file->get(), head.data(), head.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool starts_a_program(const char* path)
{
    std::array<char, 4> head{};
    const auto got = read_head(path, head);
    return (got >= 4 && std::memcmp(head.data(),
                                    "\x7f"
                                    "ELF",
                                    4) == 0) ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
}

std::string icon_text(GIcon* icon)
{
    if (!icon) return {};
    const OwnedChars text(g_icon_to_string(icon));
    return text ? std::string(text.get()) : std::string();
}

// The icon a desktop entry names, as GIO reads it; an icon file it names is read here,
// within the size limit and without waiting on a FIFO, since the theme would otherwise
// read whatever the path names, however long that takes.
void read_entry_icon(FileFacts& facts)
{
    const auto entry = load_desktop_entry(facts);
    if (!entry) return;
    ObjectRef<GIcon> icon;
    if (entry->app) {
        icon = ObjectRef<GIcon>::share(g_app_info_get_icon(G_APP_INFO(entry->app.get())));
    } else {
        const OwnedChars name(g_key_file_get_locale_string(entry->keys.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                           G_KEY_FILE_DESKTOP_KEY_ICON, nullptr, nullptr));
        if (name && name.get()[0] != '\0') icon = ObjectRef<GIcon>::adopt(g_icon_new_for_string(name.get(), nullptr));
    }
    if (!icon) return;
    facts.entry_icon = icon_text(icon.get());
    if (!G_IS_FILE_ICON(icon.get())) return;
    facts.entry_icon_is_file = true;
    const OwnedChars file(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon.get()))));
    if (!file) return;
    if (auto bytes = read_small_file(file.get(), max_icon_file_bytes)) facts.entry_icon_bytes = std::move(*bytes);
}

}  // namespace

Result<FileFacts> read_file_facts(std::string_view path)
{
    // GIO reads the path up to its first NUL; a path with one inside names another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) return error(ErrorKind::not_found, "no such file");
    FileFacts facts;
    facts.path = std::string(path);
    auto file = ObjectRef<GFile>::adopt(g_file_new_for_path(facts.path.c_str()));
    ErrorSlot failure;
    auto info = ObjectRef<GFileInfo>::adopt(g_file_query_info(
        file.get(),
        G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_ICON
                                       "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE,
        G_FILE_QUERY_INFO_NONE, nullptr, failure.out()));
    if (!info) return error(ErrorKind::not_found, failure.message("no such file"));

    if (const char* type = g_file_info_get_content_type(info.get())) facts.content_type = type;
    facts.icon = icon_text(g_file_info_get_icon(info.get()));
    const GFileType type = g_file_info_get_file_type(info.get());
    const OwnedChars local(g_file_get_path(file.get()));
    if (type == G_FILE_TYPE_DIRECTORY) {
        facts.kind = FileFacts::Kind::folder;
    } else if (type == G_FILE_TYPE_REGULAR && !facts.content_type.empty() &&
               g_content_type_is_a(facts.content_type.c_str(), "application/x-desktop") && local) {
        facts.kind = FileFacts::Kind::desktop_entry;
        auto text = read_small_file(local.get(), max_desktop_entry_bytes);
        if (text) {
            facts.entry_text = std::move(*text);
            read_entry_icon(facts);
        } else {
            facts.entry_unread = std::move(text).take_error();
        }
    } else if (type == G_FILE_TYPE_REGULAR &&
               g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE) && local &&
               starts_a_program(local.get())) {
        facts.kind = FileFacts::Kind::program;
    }
    return facts;
}

Result<std::string> read_small_file(const char* path, std::size_t limit)
{
    std::uintmax_t size = 0;
    NIMBREL_TRY(file, open_regular(path, size));
    if (size > limit) return error(ErrorKind::invalid_argument, "the file is too large");
    const int fd = file.get();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    // A file that grows meanwhile is read only as far as it was.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return os_error(errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

Result<DesktopEntry> load_desktop_entry(const FileFacts& facts)
{
    if (facts.kind != FileFacts::Kind::desktop_entry) return error(ErrorKind::invalid_argument, "not a desktop entry");
    if (!facts.entry_unread.text.empty()) return facts.entry_unread;
    DesktopEntry entry{OwnedKeyFile(g_key_file_new()), {}};
    ErrorSlot failure;
    if (!g_key_file_load_from_data(entry.keys.get(), facts.entry_text.data(), facts.entry_text.size(),
                                   G_KEY_FILE_NONE, failure.out()))
        return error(failure.message("unreadable desktop entry"));
    // GIO reads the same keys as the desktop does; it refuses links and entries whose
    // program is missing, which still have a name and an icon.
    entry.app = ObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_keyfile(entry.keys.get()));
    return entry;
}

std::optional<std::string> desktop_entry_name(const DesktopEntry& entry)
{
    // Read as GIO reads it, without GIO's "Unnamed" for an entry that has none.
    const OwnedChars name(g_key_file_get_locale_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                       G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr));
    if (!name || name.get()[0] == '\0') return std::nullopt;
    return std::string(name.get());
}

}  // namespace nimbrel::platform::gio
