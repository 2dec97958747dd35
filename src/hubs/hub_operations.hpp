#pragma once

#include "config/json_text.hpp"
#include "state/app.hpp"

namespace nimbrel::hubs {

using config::AppConfig;
using config::Hub;
using config::Ring;

// Each change is made in memory and saved under the configuration lock; only after the
// lock is released are windows touched and `config-updated` sent, once.

// Sends `config-updated` with the whole configuration to every page.
Result<void> notify_config_updated(state::App& app, const AppConfig& config);

Result<Hub> create_hub(state::App& app);
Result<AppConfig> delete_hub(state::App& app, std::string_view hub_id);
Result<AppConfig> rename_hub(state::App& app, std::string_view hub_id, std::string_view name);
Result<AppConfig> set_hub_items(state::App& app, std::string_view hub_id, Ring items);
// Puts back a hub that was deleted, with its id, place and tree, at `index` in the list
// (or last); its orb returns with it.
Result<AppConfig> restore_hub(state::App& app, Hub hub, std::size_t index);
Result<AppConfig> save_settings(state::App& app, std::uint64_t dwell_ms, std::string accent);

// The name a hub gets from what the user typed: trimmed, at most 24 characters, "Hub" if blank.
std::string hub_name_from(std::string_view typed);

}  // namespace nimbrel::hubs
