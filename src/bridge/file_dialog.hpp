#pragma once

// The page's "dialog" request: what it asks of the open or the save dialog, and what it
// is answered.

#include <string>
#include <vector>

#include "config/json_text.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// The options of a request's body; anything it leaves out takes its default.
platform::FileDialogOptions dialog_options(const config::Json& body);

// Whether the request asks for the save dialog (`"save": true`) rather than the open one.
bool asks_to_save(const config::Json& body);
platform::SaveDialogOptions save_dialog_options(const config::Json& body);

// Cancelled: null; else one path, or every path when the page asked for several.
config::Json chosen_paths(const std::vector<std::string>& chosen, bool multiple);

}  // namespace nimbrel::bridge
