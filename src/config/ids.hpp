#pragma once

#include <string>

#include "port/port.hpp"

namespace nimbrel::config {

// A version-4 UUID drawn from the system's cryptographic random source.
Result<std::string> new_id(platform::Services& services);

}  // namespace nimbrel::config
