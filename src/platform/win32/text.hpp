#pragma once

// Windows speaks UTF-16; the program keeps UTF-8. These are the only two conversions.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel::platform::win32 {

// Malformed UTF-8 and lone surrogates become U+FFFD rather than failing: a path that
// cannot be spelt exactly then names no file and fails where it is used.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// Paths cross in both directions as wide text, never through the ANSI code page.
inline std::filesystem::path to_path(std::string_view utf8)
{
    return std::filesystem::path(widen(utf8));
}
inline std::string path_text(const std::filesystem::path& path)
{
    return narrow(path.native());
}

// The system's message for a Windows error code followed by " (os error N)".
std::string error_text(DWORD code);
std::string last_error_text();
// A COM result: codes that wrap a Windows error read as that error.
std::string hresult_text(HRESULT result);

}  // namespace nimbrel::platform::win32
