#pragma once

#include "config/json_text.hpp"
#include "config/model.hpp"

namespace nimbrel::config {

// The JSON form shared by the file, command arguments and events.
Json to_json(const MenuItem& item);
Json to_json(const Ring& ring);
Json to_json(const Hub& hub);
Json to_json(const AppConfig& config);

// Reading follows the file's rules: every listed key is required (except `icon`),
// unknown keys are ignored, `type` may stand anywhere, counts are plain integers.
Result<Ring> ring_from_json(const Json& value);
Result<Hub> hub_from_json(const Json& value);
Result<AppConfig> config_from_json(const Json& value);

// The text of a configuration, as write_json(to_json(config), layout) would write it,
// without building the JSON tree; the file text is its indented form.
std::string config_text(const AppConfig& config, Layout layout);
std::string config_file_text(const AppConfig& config);
Result<AppConfig> parse_config_file(std::string_view text);

}  // namespace nimbrel::config
