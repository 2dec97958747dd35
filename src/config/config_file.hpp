#pragma once

#include <filesystem>

#include "config/model.hpp"
#include "platform/port.hpp"

namespace nimbrel::config {

inline constexpr const char* no_data_root_text = "Could not resolve AppData";

// The data folder, created with its `icons` subfolder when missing.
Result<std::filesystem::path> data_dir(platform::Services& services);
Result<std::filesystem::path> config_path(platform::Services& services);

// Never fails: a missing file is written with the default configuration; a file that
// cannot be used is moved aside, under a name that says so, and the default answered.
AppConfig load_config(platform::Services& services);

// Checks the rings, then replaces the whole file; a failure leaves the old file whole.
Result<void> save_config(platform::Services& services, const AppConfig& config);

}  // namespace nimbrel::config
