/*
 * Finds the user's configuration folder, fills buffers from the kernel's random source and looks
 * up the name a desktop entry shows. Both display_name and prepare_launch get their facts through
 * read_facts, which alone picks between this process and a reader process. Failures come back as
 * values: an error Result, or an empty optional from display_name.
 */
#include "platform/linux/linux_services.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/file_reader.hpp"
#include "support/os_error.hpp"
#include "support/texts.hpp"

namespace nimbrel::platform {

Result<std::filesystem::path> LinuxServices::user_data_root()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path; else ~/.config.
    if (const char* config_home = std::getenv("XDG_CONFIG_HOME"); config_home && config_home[0] == '/')
        return std::filesystem::path(config_home);
    // An unset, empty or relative HOME ends in the error below, since a relative one would make
    // the folder depend on the working directory.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home) / ".config";
    return error(tr("Could not resolve AppData"));
}

Result<void> LinuxServices::random_bytes(std::span<std::uint8_t> out)
{
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked: 300 wanted and 256 received leaves 44 to fetch at
    // offset 256. An empty span makes no call.
    while (filled < out.size()) {
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            // Interrupted by a signal before any byte came: filled is unchanged, so the same
            // request is repeated.
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        filled += static_cast<std::size_t>(got);
    }
    return success();
}

std::optional<std::string> LinuxServices::display_name(std::string_view path)
{
    auto facts = read_facts(path);
    // A failed read and a file of another kind both give nullopt, so the caller cannot tell them
    // apart.
    if (!facts || facts->kind != gio::FileFacts::Kind::desktop_entry) return std::nullopt;
    auto entry = gio::load_desktop_entry(*facts);
    if (!entry) return std::nullopt;
    return gio::desktop_entry_name(*entry);
}

Result<gio::FileFacts> LinuxServices::read_facts(std::string_view path)
{
    if (m_reading.where == FileReading::Where::reader_process) return read_in_reader(m_reading.reader_command, path);
    return gio::read_file_facts(path);
}

// file_icon lives in file_icon.cpp; launch and open_folder in launch.cpp.

}  // namespace nimbrel::platform
