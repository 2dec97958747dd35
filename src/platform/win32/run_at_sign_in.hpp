#pragma once

// Starting with the user's session through the current user's Run key. The value holds
// the program's path in quotes, so a path with spaces starts the right file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace nimbrel::platform::win32 {

inline constexpr std::wstring_view run_key_path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view run_value_name = L"Nimbrel";

// The command a Run value holds for the program.
std::wstring run_command(const std::filesystem::path& program);

// The value's text, or none when there is no such value.
Result<std::optional<std::wstring>> read_run_value(std::wstring_view name = run_value_name);
Result<void> write_run_value(const std::filesystem::path& program, std::wstring_view name = run_value_name);
// Removing a value that is not there succeeds.
Result<void> remove_run_value(std::wstring_view name = run_value_name);

}  // namespace nimbrel::platform::win32
