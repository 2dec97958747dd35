#pragma once

#include "state/app.hpp"

namespace nimbrel::placement {

// Shows and focuses the settings window, making it on first use. Closing it only hides it,
// so the page in it keeps its state between openings.
Result<void> open_settings(state::App& app);

}  // namespace nimbrel::placement
