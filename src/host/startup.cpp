#include "host/startup.hpp"

#include <cmath>

#include "config/config_file.hpp"
#include "config/ids.hpp"

namespace nimbrel::host {

Result<config::Hub> make_new_hub(platform::Services& services, std::size_t hub_number)
{
    NIMBREL_TRY(id, config::new_id(services));
    config::Hub hub;
    hub.id = std::move(id);
    hub.name = "Hub " + std::to_string(hub_number);
    hub.x = 0.82;
    hub.y = 0.18 + std::fmod(static_cast<double>(hub_number) * 0.07, 0.45);
    hub.monitor = 0;
    return hub;
}

Result<LoadedConfig> load_startup_config(platform::Services& services)
{
    auto file = config::load_config_file(services);
    LoadedConfig loaded{std::move(file.config), false, std::move(file.set_aside)};
    loaded.first_run = loaded.config.hubs.empty();
    if (loaded.first_run) {
        NIMBREL_TRY(hub, make_new_hub(services, 1));
        loaded.config.hubs.push_back(std::move(hub));
        (void)config::save_config(services, loaded.config);  // runs from memory if this fails
    }
    return loaded;
}

}  // namespace nimbrel::host
