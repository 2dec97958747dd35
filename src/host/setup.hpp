#pragma once

#include "state/app.hpp"

namespace nimbrel::host {

using state::App;
using state::AppState;

// The tray and its menu first (their failure stops the program), then the hidden pie
// window, the orbs of the configured hubs, and the settings window on a first run.
Result<void> run_setup(App& app, bool first_run);

// The tray menu, top to bottom.
platform::TrayMenu tray_menu();

// What a tray menu item does; failures are silent, as everything started from the tray.
void run_tray_item(App& app, std::string_view item_id);

}  // namespace nimbrel::host
