#pragma once

#include <windows.h>

#include "port/port.hpp"

namespace nimbrel::platform::win32 {

// The services of a Windows desktop: the roaming application-data folder, the system's
// random source, the shell's icons and opening files as Explorer does. COM is joined on
// the calling thread when a service needs it.
class Win32Services final : public Services {
public:
    Result<std::filesystem::path> user_data_root() override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<void> launch(std::string_view path) override;
    Result<void> open_folder(const std::filesystem::path& folder) override;
    // Windows shows a file's own name; nothing to add.
    std::optional<std::string> display_name(std::string_view) override { return std::nullopt; }
};

// ShellExecuteW's answers of 32 and below, as the Windows error they stand for.
DWORD shell_execute_error(INT_PTR answer);

// The pixels of a bitmap the caller hands over (it is deleted on every path), top row
// first as RGBA; a bitmap narrower or shorter than `least_side` counts as a failure.
Result<RgbaImage> bitmap_pixels(HBITMAP bitmap, int least_side);

}  // namespace nimbrel::platform::win32
