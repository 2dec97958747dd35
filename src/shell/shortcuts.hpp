#pragma once

#include <string>
#include <string_view>

#include "config/model.hpp"
#include "port/port.hpp"
#include "support/texts.hpp"

namespace nimbrel::shell {

inline constexpr const char* empty_path_text = tr_noop("Empty path");
inline constexpr const char* default_shortcut_name = "Shortcut";

// A new ring entry for a dropped or picked file: a fresh id, the name the desktop shows
// for the file (a desktop entry's Name) or else the file's stem, the path kept exactly
// as given.
Result<config::MenuItem> shortcut_meta(platform::Services& services, std::string_view path);

// The name an entry for `path` gets: its last component cut at the last dot, or
// "Shortcut" when the path ends in a root or `..`. Windows paths (either separator,
// drive letters, `\\server\share`) and POSIX paths alike.
std::string shortcut_name(std::string_view path);

}  // namespace nimbrel::shell
