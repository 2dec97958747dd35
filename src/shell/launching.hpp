#pragma once

#include <string_view>

#include "platform/port.hpp"

namespace nimbrel::shell {

// Opens an entry's file as a double-click in the file manager would. Every failure
// gives one text: "Could not launch " and the path as received.
Result<void> launch_path(platform::Services& services, std::string_view path);

// Opens the data folder in the file manager, creating it (and `icons`) first if the
// user deleted it.
Result<void> open_config_folder(platform::Services& services);

}  // namespace nimbrel::shell
