#pragma once

// The calls that put a saved file in place, behind a table a test can fill in: the
// failures that matter (a scanner holding the file, ReplaceFileW stopping half way)
// cannot be made to happen on demand, under Wine or on Windows.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace nimbrel::platform::win32 {

struct FileCalls {
    // ReplaceFileW(target, replacement) with no backup: 0, or the error it left.
    std::function<DWORD(const std::wstring& target, const std::wstring& replacement)> replace;
    // MoveFileExW(from, to, replace existing, write through): 0, or the error.
    std::function<DWORD(const std::wstring& from, const std::wstring& to)> move;
    // Waits before the next attempt.
    std::function<void(DWORD milliseconds)> pause;
};

// The system's own calls.
const FileCalls& system_file_calls();

// How long a file held by another program is waited for, in steps of `retry_pause_ms`.
inline constexpr DWORD retry_pause_ms = 25;
inline constexpr int retry_attempts = 40;

// replace_file through `calls`.
Result<void> replace_file_with(const FileCalls& calls, const std::filesystem::path& path, std::string_view bytes);

}  // namespace nimbrel::platform::win32
