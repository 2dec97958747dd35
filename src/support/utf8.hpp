#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel {

// Removes leading and trailing Unicode White_Space from UTF-8 text.
std::string trim_unicode_space(std::string_view text);

// Keeps at most `count` Unicode scalar values of valid UTF-8 text.
std::string take_scalars(std::string_view text, std::size_t count);

bool is_valid_utf8(std::string_view text);

// A path from its UTF-8 text, on every system (a plain string is the ANSI code page's on Windows).
inline std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace nimbrel
