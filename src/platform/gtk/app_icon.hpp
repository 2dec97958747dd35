#pragma once

// The program's icon, drawn at start: the default window icon and the tray's image.

#include <filesystem>

#include "support/result.hpp"

namespace nimbrel::platform::gtk {

// Makes the icon the default of every window.
void install_default_window_icon();

// A PNG of the icon in the program's private runtime folder, written once per run
// (the tray wants an icon file, not pixels).
Result<std::filesystem::path> app_icon_file();

}  // namespace nimbrel::platform::gtk
