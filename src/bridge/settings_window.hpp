#pragma once

#include "host/app.hpp"

namespace nimbrel::bridge {

// Shows and focuses the settings window, making it on first use. Closing it only hides it,
// so the page in it keeps its state between openings.
Result<void> open_settings(host::App& app);

}  // namespace nimbrel::bridge
