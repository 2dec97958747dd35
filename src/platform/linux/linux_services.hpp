#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/toolkit.hpp"
#include "port/port.hpp"

namespace nimbrel::platform {

namespace gio {
struct FileFacts;
}

// Where the files the user names (shortcuts, desktop entries, the icons they name) are
// read. A read on a stalled mount can hang in the kernel for good, and a process with
// such a thread cannot end: it stays on screen as a zombie that holds the display. So
// the program reads them in reader processes (file_reader.hpp) run from
// `reader_command`, one for each thread that asks; tests and tools may read here.
struct FileReading {
    enum class Where { here, reader_process } where = Where::here;
    std::vector<std::string> reader_command;
};

// The services of a Linux desktop: the XDG configuration folder, the kernel's random
// source, icons from the toolkit's icon theme and opening files the way the file manager
// does. Icons are drawn on the main context's thread only.
class LinuxServices final : public Services {
public:
    explicit LinuxServices(FileReading reading = {}, std::shared_ptr<Toolkit> toolkit = nullptr);
    ~LinuxServices() override;
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    Result<std::filesystem::path> user_data_root() override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<void> launch(std::string_view path) override;
    Result<StartLaunch> prepare_launch(std::string_view path) override;
    Result<void> open_folder(const std::filesystem::path& folder) override;
    std::optional<std::string> display_name(std::string_view path) override;

private:
    Result<gio::FileFacts> read_facts(std::string_view path);

    FileReading m_reading;
    // Shared with the launches this prepares, which may start after the services end.
    std::shared_ptr<Toolkit> m_toolkit;
};

}  // namespace nimbrel::platform
