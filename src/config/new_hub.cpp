#include "config/new_hub.hpp"

#include <cmath>

#include "config/ids.hpp"
#include "support/texts.hpp"

namespace nimbrel::config {

Result<Hub> make_new_hub(platform::Services& services, std::size_t hub_number)
{
    NIMBREL_TRY(id, new_id(services));
    Hub hub;
    hub.id = std::move(id);
    hub.name = filled(tr("Hub %d"), {std::to_string(hub_number)});
    hub.x = 0.82;
    hub.y = 0.18 + std::fmod(static_cast<double>(hub_number) * 0.07, 0.45);
    hub.monitor = 0;
    return hub;
}

}  // namespace nimbrel::config
