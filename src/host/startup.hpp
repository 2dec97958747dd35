#pragma once

#include "config/config_file.hpp"
#include "config/model.hpp"
#include "platform/port.hpp"

namespace nimbrel::host {

struct LoadedConfig {
    config::AppConfig config;
    bool first_run = false;                         // the configuration held no hub when it was loaded
    std::optional<config::SetAsideFile> set_aside;  // the file could not be used and was kept aside
};

// Loads the configuration and makes sure it has a hub, adding and saving "Hub 1"
// when it has none. Fails only when no id can be drawn for that hub.
Result<LoadedConfig> load_startup_config(platform::Services& services);

// The hub a configuration gets as its n-th hub: its name, and a place that steps down
// the right-hand side of the first monitor.
Result<config::Hub> make_new_hub(platform::Services& services, std::size_t hub_number);

}  // namespace nimbrel::host
