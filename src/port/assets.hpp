#pragma once

// The page's files, compiled into the program at build time so that nothing of the
// page can be changed on disk or go missing. Every backend serves them from the
// program's own origin; which set of files a binary carries is chosen at link time.

#include <cstdint>
#include <span>
#include <string_view>

namespace nimbrel::platform {

struct Asset {
    std::string_view path;  // relative to the page's root, "/"-separated: "index.html"
    std::string_view mime;  // "text/html; charset=utf-8"
    std::span<const std::uint8_t> bytes;
};

// Every file of the page, sorted by path.
std::span<const Asset> all_assets();

// The file at `path` ("index.html", "views/x.js"; a leading "/" is ignored), or null.
const Asset* find_asset(std::string_view path);

}  // namespace nimbrel::platform
