#pragma once

// Start at sign-in through an XDG autostart entry for the current user:
// $XDG_CONFIG_HOME/autostart/nimbrel.desktop (~/.config/autostart without it).

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace nimbrel::platform::gtk {

Result<std::filesystem::path> autostart_entry_path();
Result<std::filesystem::path> autostart_entry_path_for(const char* config_home, const char* home);

// True when the entry exists and is not switched off (Hidden=true or
// X-GNOME-Autostart-enabled=false, as a session may leave it).
Result<bool> autostart_enabled(const std::filesystem::path& entry);
Result<void> enable_autostart(const std::filesystem::path& entry, const std::filesystem::path& program);
Result<void> disable_autostart(const std::filesystem::path& entry);

// The entry's text, with the program quoted as the desktop entry format wants.
std::string autostart_entry_text(const std::filesystem::path& program);

// This program's own executable.
std::filesystem::path current_program();

}  // namespace nimbrel::platform::gtk
