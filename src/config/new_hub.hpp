#pragma once

#include "config/model.hpp"
#include "port/port.hpp"

namespace nimbrel::config {

// The hub a configuration gets as its n-th hub: its name, and a place that steps down
// the right-hand side of the first monitor.
Result<Hub> make_new_hub(platform::Services& services, std::size_t hub_number);

}  // namespace nimbrel::config
