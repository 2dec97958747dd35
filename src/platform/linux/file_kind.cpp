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

}  // namespace

Result<FileFacts> query_file(std::string_view path)
{
    // GIO reads the path up to its first NUL; a path with one inside names another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) return error(ErrorKind::not_found, "no such file");
    const std::string text(path);
    auto file = ObjectRef<GFile>::adopt(g_file_new_for_path(text.c_str()));
    ErrorSlot failure;
    auto info = ObjectRef<GFileInfo>::adopt(g_file_query_info(
        file.get(),
        G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_ICON
                                       "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE,
        G_FILE_QUERY_INFO_NONE, nullptr, failure.out()));
    if (!info) return error(ErrorKind::not_found, failure.message("no such file"));
    return FileFacts{std::move(file), std::move(info)};
}

bool is_folder(const FileFacts& facts)
{
    return g_file_info_get_file_type(facts.info.get()) == G_FILE_TYPE_DIRECTORY;
}

bool is_desktop_entry(const FileFacts& facts)
{
    if (g_file_info_get_file_type(facts.info.get()) != G_FILE_TYPE_REGULAR) return false;
    const char* type = g_file_info_get_content_type(facts.info.get());
    return type && g_content_type_is_a(type, "application/x-desktop");
}

bool is_program(const FileFacts& facts)
{
    GFileInfo* info = facts.info.get();
    if (g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) return false;
    if (!g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE)) return false;
    const OwnedChars local(g_file_get_path(facts.file.get()));
    if (!local) return false;
    std::array<char, 4> head{};
    const auto got = read_head(local.get(), head);
    return (got >= 4 && std::memcmp(head.data(),
                                    "\x7f"
                                    "ELF",
                                    4) == 0) ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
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
    const OwnedChars local(g_file_get_path(facts.file.get()));
    if (!local) return error(ErrorKind::unsupported, "not a local file");
    NIMBREL_TRY(text, read_small_file(local.get(), max_desktop_entry_bytes));
    DesktopEntry entry{OwnedKeyFile(g_key_file_new()), {}};
    ErrorSlot failure;
    if (!g_key_file_load_from_data(entry.keys.get(), text.data(), text.size(), G_KEY_FILE_NONE, failure.out()))
        return error(failure.message("unreadable desktop entry"));
    // GIO reads the same keys as the desktop does; it refuses links and entries whose
    // program is missing, which still have a name and an icon.
    entry.app = ObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_keyfile(entry.keys.get()));
    return entry;
}

ObjectRef<GIcon> desktop_entry_icon(const DesktopEntry& entry)
{
    if (entry.app) {
        if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(entry.app.get()))) return ObjectRef<GIcon>::share(icon);
        return {};
    }
    const OwnedChars name(g_key_file_get_locale_string(entry.keys.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                       G_KEY_FILE_DESKTOP_KEY_ICON, nullptr, nullptr));
    if (!name || name.get()[0] == '\0') return {};
    return ObjectRef<GIcon>::adopt(g_icon_new_for_string(name.get(), nullptr));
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
