#pragma once

#include <optional>

#include "config/model.hpp"
#include "state/app.hpp"

namespace nimbrel::hubs {

// Every hub's global shortcut, in the order of the hubs.
std::vector<platform::KeyBinding> key_bindings_of(const config::AppConfig& config);

// The system's refusal of one hub's combination, worded for the user; the kind and code
// are the system's.
struct RefusedShortcut {
    std::string hub_id;
    Error failure;
};

// Hands the system every hub's shortcut at once and answers the combinations it refused.
// A refusal concerns that combination alone: the others stay bound either way.
std::vector<RefusedShortcut> bind_hub_shortcuts(state::App& app, const config::AppConfig& config);

// Gives a hub a global shortcut (any spelling `parse_key_combination` reads), or takes it
// away with none. A combination another hub holds, or one the system will not give us,
// is refused with a message and nothing is saved; the old bindings then stand. Another
// hub's refused combination never stands in the way.
Result<config::AppConfig> set_hub_shortcut(state::App& app, std::string_view hub_id,
                                           std::optional<std::string_view> shortcut);

// A hub's shortcut was pressed: its pie opens in view mode with the keyboard focus.
Result<void> open_pie_by_shortcut(state::App& app, std::string_view hub_id);

}  // namespace nimbrel::hubs
