#pragma once

#include <string_view>
#include <vector>

#include "config/json_text.hpp"
#include "config/model.hpp"
#include "support/result.hpp"
#include "support/texts.hpp"

namespace nimbrel::config {

inline constexpr const char* ring_too_full_text = tr_noop("A ring can hold at most 12 items. Make a subfolder.");

// How deep folders may nest: a hub's own ring is level 0. In the file an entry of a ring
// at level L is an object L * 2 + 5 levels down, so this is the deepest ring whose
// entries the file reader still accepts. Commands and the file share the one limit, so
// nothing can be saved that the next start would refuse.
inline constexpr std::size_t max_folder_depth = (max_json_depth - 5) / 2;
inline constexpr const char* folders_too_deep_text = tr_noop("Folders can be nested at most 253 levels deep.");

// Every ring, at every depth of every hub, holds at most twelve entries, and no ring
// lies deeper than `max_folder_depth`.
Result<void> validate_rings(const std::vector<Hub>& hubs);

// The first hub whose id matches exactly, or "Unknown hub " and the id.
Result<Hub*> find_hub(std::vector<Hub>& hubs, std::string_view id);
Result<const Hub*> find_hub(const std::vector<Hub>& hubs, std::string_view id);

}  // namespace nimbrel::config
