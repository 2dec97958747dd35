#include "host/startup.hpp"

#include "config/config_file.hpp"
#include "config/new_hub.hpp"

namespace nimbrel::host {

Result<LoadedConfig> load_startup_config(platform::Services& services)
{
    auto file = config::load_config_file(services);
    LoadedConfig loaded{std::move(file.config), false, std::move(file.set_aside)};
    loaded.first_run = loaded.config.hubs.empty();
    if (loaded.first_run) {
        NIMBREL_TRY(hub, config::make_new_hub(services, 1));
        loaded.config.hubs.push_back(std::move(hub));
        (void)config::save_config(services, loaded.config);  // runs from memory if this fails
    }
    return loaded;
}

}  // namespace nimbrel::host
