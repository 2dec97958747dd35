#pragma once

// What the windows the core places do when the monitors change while the program runs.

#include "state/app.hpp"

namespace nimbrel::placement {

// Places every hub's orb again from its stored fractions and monitor index, as at start:
// an orb whose monitor went away stands on the primary monitor and returns to its own
// when that comes back, since the stored index is left as it is and nothing is saved.
// An open pie that is no longer over its orb, or no longer wholly within what a monitor
// leaves to windows, is closed; one that still stands right is left open.
void follow_monitors(state::App& app);

}  // namespace nimbrel::placement
