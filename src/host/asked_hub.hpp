#pragma once

// `nimbrel --open-hub NAME-OR-ID`: which hub a later start asks the running copy for, and
// what that start says when the running copy refuses. The text is the user's and stays
// data: it is only ever compared with the hubs' ids and names.

#include <string>
#include <string_view>

#include "config/model.hpp"
#include "support/result.hpp"

namespace nimbrel::host {

// The hub with this id, else the one hub with exactly this name. An empty or oversized
// text, or text that is not UTF-8, is refused (invalid_argument); so is a name two hubs
// share (already_exists), since either could be the wrong one; no match is not_found.
Result<std::string> asked_hub(const config::AppConfig& config, std::string_view name_or_id);

// What the later start prints when the running copy refused with `kind`.
std::string asked_hub_refusal(ErrorKind kind, std::string_view name_or_id);

}  // namespace nimbrel::host
