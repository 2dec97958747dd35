#pragma once

// What the file manager needs to know about a file before it draws or opens it.

#include <gio/gio.h>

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

// The icon a desktop entry names, or none when it names none.
ObjectRef<GIcon> desktop_entry_icon(const FileFacts& facts);

}  // namespace nimbrel::platform::gio
