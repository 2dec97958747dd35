#pragma once

#include <string>
#include <string_view>

#include "port/port.hpp"
#include "support/result.hpp"

namespace nimbrel::config {

// A hub's global shortcut as text: modifiers in the order Ctrl, Alt, Shift, Super, then
// one key, joined by "+" ("Ctrl+Alt+W"). Keys name places on the keyboard as a US layout
// labels them, so a combination means the same keys under every layout and every system:
// the letters A-Z, the number row 0-9, F1-F24, Space, Enter, Tab, Insert, Delete, Home,
// End, PageUp, PageDown, Up, Down, Left and Right. A combination needs Ctrl, Alt or Super,
// except for a function key, which may stand alone or with Shift: a global Shift+letter
// would take that letter from every program.
using platform::KeyCombination;

// Reads a combination in any letter case and modifier order; the error says what is wrong.
Result<KeyCombination> parse_key_combination(std::string_view text);
// The one text form a combination is kept in.
std::string key_combination_text(const KeyCombination& combination);
// Reads and writes back: what the file and the commands keep.
Result<std::string> canonical_key_combination(std::string_view text);

}  // namespace nimbrel::config
