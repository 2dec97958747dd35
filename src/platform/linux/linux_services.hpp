#pragma once

#include <memory>

#include "platform/port.hpp"

namespace nimbrel::platform {

// The services of a Linux desktop: the XDG configuration folder, the kernel's random
// source, icons from the icon theme and opening files the way the file manager does.
// Icons use GTK, so once a display is open they are asked for on its thread only.
class LinuxServices final : public Services {
public:
    LinuxServices();
    ~LinuxServices() override;
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    Result<std::filesystem::path> user_data_root() override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<void> launch(std::string_view path) override;
    Result<void> open_folder(const std::filesystem::path& folder) override;
    std::optional<std::string> display_name(std::string_view path) override;

private:
    // GTK state kept between icon extractions (file_icon.cpp).
    struct IconState;
    std::unique_ptr<IconState> m_icons;
};

}  // namespace nimbrel::platform
