#pragma once

#include <optional>
#include <string_view>

#include "config/json_text.hpp"
#include "config/model.hpp"

namespace nimbrel::state {

// What opened the pie. A pointer that rests on an orb can leave the pie to close it;
// a finger, a pen or the keyboard cannot, so the pie takes the focus for them instead.
enum class OpenedBy { pointer, touch, pen, keyboard };

// "touch", "pen", "keyboard" or "pointer"; none for any other text.
std::optional<OpenedBy> opened_by_from_text(std::string_view text);

// What the pie view is told when the pie opens. Geometry in logical pixels.
struct PieSession {
    config::Hub hub;
    bool edit = false;
    std::uint64_t dwell_ms = 0;
    std::string accent;
    double center_x = 0;
    double center_y = 0;
    double width = 0;
    double height = 0;
    OpenedBy opened_by = OpenedBy::pointer;
    bool operator==(const PieSession&) const = default;
};

config::Json to_json(const PieSession& session);

}  // namespace nimbrel::state
