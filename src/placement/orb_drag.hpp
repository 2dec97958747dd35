#pragma once

#include "state/app.hpp"

namespace nimbrel::placement {

// Moves the orb so that its centre sits under the cursor, kept on the virtual screen.
Result<void> drag_orb(state::App& app, std::string_view hub_id);

// Where a drag started: on the orb, whose page keeps its own quiet after the drop, or
// on the orb's open pie.
enum class DraggedFrom { orb, pie };

// Stores where the orb now stands as a monitor and two fractions of that monitor. After
// a drag from the pie, the orb's pie does not open on the pointer's enter as the orb
// lands under it, only once the pointer has moved.
Result<void> finish_orb_drag(state::App& app, std::string_view hub_id, DraggedFrom from = DraggedFrom::orb);

// Stores a position directly; the orb moves there when it is next placed.
Result<void> move_hub(state::App& app, std::string_view hub_id, double x, double y, std::uint32_t monitor);

}  // namespace nimbrel::placement
