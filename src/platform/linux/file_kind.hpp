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

// What the desktop needs to know of a file the user named, read in one go: every read
// of the file itself (its metadata, its first bytes, a desktop entry's text, the icon
// file an entry names) happens in read_file_facts, so that all of it can happen in the
// reader process (file_reader.hpp), where a read that never returns holds nothing of
// the program's. Plain data, so it crosses a pipe.
struct FileFacts {
    enum class Kind {
        folder,
        desktop_entry,  // a `.desktop` file, which stands for an application or a link
        // A regular file we may execute that is a real program: an ELF binary or a script
        // with a `#!` line. Other files that merely carry an execute bit (common on copies
        // from removable drives) open in their application instead.
        program,
        other,
    };
    Kind kind = Kind::other;
    std::string path;          // as asked, up to its first NUL
    std::string content_type;  // as GIO sniffs it
    std::string icon;          // the icon of the file's kind, as g_icon_to_string writes it
    std::string entry_text;    // a desktop entry's text
    Error entry_unread;        // why it could not be read, when it could not
    std::string entry_icon;    // the icon a desktop entry names, written the same way; empty for none
    // When that icon is a file: its bytes, read safely, or empty when they could not be.
    std::string entry_icon_bytes;
    bool entry_icon_is_file = false;

    bool operator==(const FileFacts&) const = default;
};

// Reads the facts of the file at `path` (following symbolic links), here and now; fails
// with `not_found` when nothing can be found there.
Result<FileFacts> read_file_facts(std::string_view path);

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
// A desktop entry's keys (translations of the user's languages included), from its text.
Result<DesktopEntry> load_desktop_entry(const FileFacts& facts);

// The name the desktop shows for the entry, in the user's language.
std::optional<std::string> desktop_entry_name(const DesktopEntry& entry);

}  // namespace nimbrel::platform::gio
