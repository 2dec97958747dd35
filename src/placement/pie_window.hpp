#pragma once

#include "config/json_text.hpp"
#include "state/app.hpp"
#include "support/product.hpp"

namespace nimbrel::placement {

inline constexpr const char* pie_label = product::windows_pie;

// Creates the one pie window, hidden, when it does not exist yet.
Result<void> ensure_pie_window(state::App& app);

// What the pie opens for: launching the hub's shortcuts, or editing them.
enum class PieMode { use, edit };

// Puts the pie over the hub's orb, inside the orb's monitor, stores the session and
// tells every page. The editor, and a pie opened by anything but the pointer, take the
// keyboard focus.
Result<void> open_pie(state::App& app, std::string_view hub_id, PieMode mode,
                      state::OpenedBy opened_by = state::OpenedBy::pointer);

// What the pie's page draws now, in its pixels: the pie shows that alone where
// transparency cannot be drawn, and catches the pointer there (and, in view mode, within
// reach of the ring).
Result<void> set_pie_shape(state::App& app, platform::InputShape drawn);

// Hides the pie; the last session is kept.
void close_pie(state::App& app);

// The last session in its JSON form, or null before the first opening.
config::Json get_pie_session(state::App& app);

}  // namespace nimbrel::placement
