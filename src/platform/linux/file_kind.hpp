#pragma once

// What the file manager needs to know about a file before it draws or opens it.

#include <gio/gio.h>

#include <gio/gdesktopappinfo.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/glib_handles.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::gio {

struct FileFacts {
    ObjectRef<GFile> file;
    ObjectRef<GFileInfo> info;  // type, content type, icon and execute permission
};

// Fails when nothing can be found at the path (following symbolic links).
Result<FileFacts> query_file(std::string_view path);

bool is_folder(const FileFacts& facts);
// A desktop entry (`.desktop` file), which stands for an application or a link.
bool is_desktop_entry(const FileFacts& facts);
// A regular file we may execute that is a real program: an ELF binary or a script with
// a `#!` line. Other files that merely carry an execute bit (common on copies from
// removable drives) open in their application instead.
bool is_program(const FileFacts& facts);

// Real desktop entries are a few kilobytes and icons a few hundred; anything far larger
// is no such file and would cost seconds and gigabytes to read.
inline constexpr std::size_t max_desktop_entry_bytes = std::size_t{4} << 20;
inline constexpr std::size_t max_icon_file_bytes = std::size_t{16} << 20;

// Reads a regular file of at most `limit` bytes and never waits on it: the file is
// opened without blocking and looked at before a byte is read, so a FIFO, a device or
// a huge file is refused at once instead of freezing every window.
Result<std::string> read_small_file(const char* path, std::size_t limit);

struct DesktopEntry {
    OwnedKeyFile keys;
    ObjectRef<GDesktopAppInfo> app;  // none for links and entries whose program is missing
};
// A desktop entry's keys (translations of the user's languages included), read safely.
Result<DesktopEntry> load_desktop_entry(const FileFacts& facts);

// The icon a desktop entry names, or none when it names none.
ObjectRef<GIcon> desktop_entry_icon(const DesktopEntry& entry);
// The name the desktop shows for the entry, in the user's language.
std::optional<std::string> desktop_entry_name(const DesktopEntry& entry);

}  // namespace nimbrel::platform::gio
