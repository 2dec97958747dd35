#pragma once

#include <string>
#include <string_view>

#include "port/port.hpp"
#include "state/icon_memo.hpp"

namespace nimbrel::shell {

// How many icons the `icons` folder keeps; past it, the least recently used go. Icons
// are a few kilobytes each, so the folder stays within a few megabytes.
inline constexpr std::size_t max_cached_icons = 1000;

// The icon of the file at `path` as a PNG data URL. The first call for a path text
// extracts the icon (or, failing that, makes the fallback square) and keeps the PNG in
// the `icons` folder, named by the SHA-256 of the text; every later call for the same
// text answers that file's bytes, whatever they have become. A path that names no file
// is answered the square and gets no file, so its icon shows once the file is there.
// `memo` keeps the answers, so a path asked again whose file is unchanged is answered
// without reading it. The folder keeps at most `keep` files.
Result<std::string> get_icon(platform::Services& services, state::IconMemo& memo, std::string_view path,
                             std::size_t keep = max_cached_icons);

// The image answered when a file's icon cannot be had: a 64 x 64 square in the
// default accent colour, fully opaque.
platform::RgbaImage fallback_icon();

}  // namespace nimbrel::shell
