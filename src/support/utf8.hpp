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

// `text` with every byte that is not part of valid UTF-8 shown as U+FFFD, so that a path
// or a system's message in another encoding spoils one character, not a whole message.
std::string repaired_utf8(std::string_view text);

// A path from its UTF-8 text, on every system (a plain string is the ANSI code page's on Windows).
inline std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path's UTF-8 text, on every system.
inline std::string utf8_of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// How much of the user's input an error message quotes: enough to recognise it, never
// the whole of a huge one.
inline constexpr std::size_t quoted_input_scalars = 120;

// `text` as an error message quotes it: at most quoted_input_scalars characters, with
// an ellipsis where it was cut. Never splits a UTF-8 sequence, valid or not.
std::string excerpt(std::string_view text);

}  // namespace nimbrel
