#pragma once

#include <functional>
#include <string_view>

#include "port/port.hpp"

namespace nimbrel::shell {

// Opens an entry's file as a double-click in the file manager would. Every failure
// gives one text: "Could not launch " and the path as received. Once the file has been
// read, `claim_answer` says whether anyone still waits for the answer; only then does
// the program start. A caller that answers at once has nobody else to ask.
Result<void> launch_path(platform::Services& services, std::string_view path,
                         const std::function<bool()>& claim_answer = [] { return true; });

// Opens the data folder in the file manager, creating it (and `icons`) first if the
// user deleted it.
Result<void> open_config_folder(platform::Services& services);

}  // namespace nimbrel::shell
