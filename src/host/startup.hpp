#pragma once

#include "config/config_file.hpp"
#include "config/model.hpp"
#include "port/port.hpp"

namespace nimbrel::host {

struct LoadedConfig {
    config::AppConfig config;
    bool first_run = false;                         // the configuration held no hub when it was loaded
    std::optional<config::SetAsideFile> set_aside;  // the file could not be used and was kept aside
};

// Loads the configuration and makes sure it has a hub, adding and saving "Hub 1"
// when it has none. Fails only when no id can be drawn for that hub.
Result<LoadedConfig> load_startup_config(platform::Services& services);

}  // namespace nimbrel::host
