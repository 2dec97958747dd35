#pragma once

#include "config/model.hpp"
#include "state/app.hpp"
#include "support/product.hpp"

namespace nimbrel::placement {

inline constexpr double orb_logical_size = product::orb_size;
// The page's solid disc (64 pixels) and its one-pixel line.
inline constexpr double orb_drawn_radius = 33;

std::string orb_label(std::string_view hub_id);

// The orb's side in physical pixels at the window's scale; the logical size when that
// cannot be read.
std::int32_t orb_size(const platform::Desktop& desktop, std::string_view label);

// Makes sure the hub's orb exists, is named after the hub and stands where the hub says.
Result<void> ensure_orb_window(state::App& app, const config::Hub& hub);

// Gives an existing orb window the hub's name, which window lists and screen readers read.
void name_orb(state::App& app, const config::Hub& hub);

// Moves the existing orb to the hub's stored place on its monitor.
Result<void> place_orb(state::App& app, const config::Hub& hub);

}  // namespace nimbrel::placement
