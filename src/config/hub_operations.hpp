#pragma once

#include "config/json_text.hpp"
#include "host/app.hpp"

namespace nimbrel::config {

// Each change is made in memory and saved under the configuration lock; only after the
// lock is released are windows touched and `config-updated` sent, once.

// Sends `config-updated` with the whole configuration to every page.
Result<void> notify_config_updated(host::App& app, const AppConfig& config);

Result<Hub> create_hub(host::App& app);
Result<AppConfig> delete_hub(host::App& app, std::string_view hub_id);
Result<AppConfig> rename_hub(host::App& app, std::string_view hub_id, std::string_view name);
Result<AppConfig> set_hub_items(host::App& app, std::string_view hub_id, Ring items);
// Puts back a hub that was deleted, with its id, place and tree, at `index` in the list
// (or last); its orb returns with it.
Result<AppConfig> restore_hub(host::App& app, Hub hub, std::size_t index);
Result<AppConfig> save_settings(host::App& app, std::uint64_t dwell_ms, std::string accent);

// The name a hub gets from what the user typed: trimmed, at most 24 characters, "Hub" if blank.
std::string hub_name_from(std::string_view typed);

}  // namespace nimbrel::config
