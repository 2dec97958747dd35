#include "host/startup.hpp"

#include "config/config_file.hpp"
#include "config/new_hub.hpp"
#include "support/ignore.hpp"

namespace nimbrel::host {

Result<LoadedConfig> load_startup_config(platform::Services& services)
{
    auto file = config::load_config_file(services);
    LoadedConfig loaded{std::move(file.config), false, std::move(file.set_aside)};
    loaded.first_run = loaded.config.hubs.empty();
    if (loaded.first_run) {
        NIMBREL_TRY(hub, config::make_new_hub(services, 1));
        loaded.config.hubs.push_back(std::move(hub));
        // Never over a file that could not be kept aside (the load has just tried): the
        // first change tries again and saves instead.
        if (!loaded.set_aside || loaded.set_aside->standing != config::Standing::still_in_place)
            ignore(config::save_config(services, loaded.config),
                   "the program runs from memory and the next save writes it");
    }
    return loaded;
}

}  // namespace nimbrel::host
