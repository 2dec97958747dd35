/*
 * Manages the desktop entry that starts the program at sign-in. The path functions settle where
 * that entry lies, and the caller hands the result to the functions that test, write or remove it.
 * No state is kept between calls, so the file on disk alone decides whether autostart is on.
 * Failures come back as error results, and a missing entry simply counts as off.
 */
#include "platform/linux/autostart.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "port/port.hpp"
#include "support/os_error.hpp"

namespace nimbrel::platform::gtk {

namespace {

// The Exec key: an argument with reserved characters goes in double quotes with ",
// `, $ and \ escaped; the value as a whole then escapes each \ once more.
std::string exec_value(const std::string& program)
{
    // An empty program is not plain either, so it becomes a pair of quotes rather than nothing.
    bool plain = !program.empty();
    for (char c : program)
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`%=").find(c) != std::string_view::npos) plain = false;
    if (plain) return program;
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A lone % would start a field code in Exec, so it is doubled.
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    quoted += '"';
    // The second pass must follow the first: a $ in the path is \$ after quoting and \\$ here, and
    // one backslash ends up as four.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        if (c == '\n') {
            value += "\\n";
            continue;
        }
        value += c;
    }
    return value;
}

std::string trimmed(std::string text)
{
    // The \r is stripped so that files with CRLF line ends still match. For blank text both
    // searches give npos, so the result is chosen by testing first.
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

Result<std::filesystem::path> autostart_entry_path_for(const char* config_home, const char* home)
{
    // XDG_CONFIG_HOME counts only when it is an absolute path.
    if (config_home && config_home[0] == '/')
        return std::filesystem::path(config_home) / "autostart" / "nimbrel.desktop";
    if (home && home[0] == '/') return std::filesystem::path(home) / ".config" / "autostart" / "nimbrel.desktop";
    return error("Could not resolve the autostart folder");
}

Result<std::filesystem::path> autostart_entry_path()
{
    return autostart_entry_path_for(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

Result<bool> autostart_enabled(const std::filesystem::path& entry)
{
    std::error_code failure;
    // A missing file gives false with no error code set; a code means the lookup itself failed,
    // which is reported instead of passing for off.
    if (!std::filesystem::exists(entry, failure)) {
        if (failure) return error(os_error_text(failure));
        return false;
    }
    std::ifstream file(entry);
    if (!file) return error("could not read " + entry.string());
    bool in_main_group = false;
    for (std::string line; std::getline(file, line);) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            // Keys in other groups, such as desktop actions, must not switch the entry off.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

std::string autostart_entry_text(const std::filesystem::path& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Nimbrel\n"
           "Comment=Launcher orbs on the desktop\n"
           "Exec=" +
           exec_value(program.string()) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

Result<void> enable_autostart(const std::filesystem::path& entry, const std::filesystem::path& program)
{
    std::error_code failure;
    std::filesystem::create_directories(entry.parent_path(), failure);
    if (failure) return error(os_error_text(failure));
    return replace_file(entry, autostart_entry_text(program));
}

Result<void> disable_autostart(const std::filesystem::path& entry)
{
    std::error_code failure;
    // Removing an entry that is not there sets no error, so disabling twice succeeds.
    std::filesystem::remove(entry, failure);
    if (failure) return error(os_error_text(failure));
    return success();
}

std::filesystem::path current_program()
{
    std::error_code failure;
    auto path = std::filesystem::read_symlink("/proc/self/exe", failure);
    // The bare name is the fallback when the link cannot be read; Exec then finds it through PATH.
    return failure ? std::filesystem::path("nimbrel") : path;
}

}  // namespace nimbrel::platform::gtk
