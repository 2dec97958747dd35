#pragma once

#include <string_view>
#include <vector>

#include "config/model.hpp"
#include "support/result.hpp"

namespace nimbrel::config {

inline constexpr const char* ring_too_full_text = "A ring can hold at most 12 items. Make a subfolder.";

// Every ring, at every depth of every hub, holds at most twelve entries.
Result<void> validate_rings(const std::vector<Hub>& hubs);

// The first hub whose id matches exactly, or "Unknown hub " and the id.
Result<Hub*> find_hub(std::vector<Hub>& hubs, std::string_view id);
Result<const Hub*> find_hub(const std::vector<Hub>& hubs, std::string_view id);

}  // namespace nimbrel::config
