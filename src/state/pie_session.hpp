#pragma once

#include "config/json_text.hpp"
#include "config/model.hpp"

namespace nimbrel::state {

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
    bool operator==(const PieSession&) const = default;
};

config::Json to_json(const PieSession& session);

}  // namespace nimbrel::state
