#pragma once

#include <optional>

#include "config/model.hpp"
#include "state/app.hpp"

namespace nimbrel::hubs {

// Every hub's global shortcut, in the order of the hubs.
std::vector<platform::KeyBinding> key_bindings_of(const config::AppConfig& config);

// Hands the system every hub's shortcut at once; answers the first refusal, if any.
// The combinations it could take stay bound either way.
Result<void> bind_hub_shortcuts(state::App& app, const config::AppConfig& config);

// Gives a hub a global shortcut (any spelling `parse_key_combination` reads), or takes it
// away with none. A combination another hub holds, or one the system will not give us,
// is refused with a message and nothing is saved; the old bindings then stand.
Result<config::AppConfig> set_hub_shortcut(state::App& app, std::string_view hub_id,
                                           std::optional<std::string_view> shortcut);

// A hub's shortcut was pressed: its pie opens in view mode with the keyboard focus.
Result<void> open_pie_by_shortcut(state::App& app, std::string_view hub_id);

}  // namespace nimbrel::hubs
