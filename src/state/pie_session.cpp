#include "state/pie_session.hpp"

#include "config/json_form.hpp"

namespace nimbrel::state {

config::Json to_json(const PieSession& session)
{
    config::Json out = config::Json::object();
    out["hub"] = config::to_json(session.hub);
    out["edit"] = session.edit;
    out["dwellMs"] = session.dwell_ms;
    out["accent"] = session.accent;
    out["screenshot"] = nullptr;  // reserved; no view reads it
    out["centerX"] = session.center_x;
    out["centerY"] = session.center_y;
    out["width"] = session.width;
    out["height"] = session.height;
    return out;
}

}  // namespace nimbrel::state
