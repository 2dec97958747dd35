#pragma once

#include <chrono>

#include "state/app.hpp"

namespace nimbrel::host {

using state::App;
using state::AppState;

// How long after the setup step the hidden pie window is made.
inline constexpr std::chrono::milliseconds pie_window_after_start{2000};
// How long the hidden main window's page waits for the orbs' pages.
inline constexpr std::chrono::milliseconds main_page_after_start{2000};

// The tray and its menu first (their failure stops the program), then the orbs of the
// configured hubs and the settings window on a first run; the hidden pie window follows
// `pie_window_after_start` later.
Result<void> run_setup(App& app, bool first_run);

// The tray menu, top to bottom.
platform::TrayMenu tray_menu();

// Ends the program, as the tray's Quit and a later start's quit request do.
void quit(App& app);

// What a tray menu item does; failures are silent, as everything started from the tray.
void run_tray_item(App& app, std::string_view item_id);

}  // namespace nimbrel::host
