/*
 * Turns a pie session into the JSON object its view receives, and translates between openers and
 * their text names. Both directions use one table, so the names read and written cannot drift
 * apart.
 */
#include "state/pie_session.hpp"

#include <utility>

#include "config/json_form.hpp"

namespace nimbrel::state {
namespace {

// A new opener needs a row here; without one its name is not recognised and to_json leaves
// "openedBy" out.
constexpr std::pair<OpenedBy, std::string_view> opener_names[] = {{OpenedBy::pointer, "pointer"},
                                                                  {OpenedBy::touch, "touch"},
                                                                  {OpenedBy::pen, "pen"},
                                                                  {OpenedBy::keyboard, "keyboard"}};

}  // namespace

// The match is exact, so "Touch" gives none.
std::optional<OpenedBy> opened_by_from_text(std::string_view text)
{
    for (const auto& [by, name] : opener_names) {
        if (name == text) return by;
    }
    return std::nullopt;
}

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
    // Written only when it is not the pointer, so a pointer's session keeps its old form.
    if (session.opened_by != OpenedBy::pointer) {
        // A touch session gains "openedBy":"touch", while a pointer session has no such key.
        for (const auto& [by, name] : opener_names) {
            if (by == session.opened_by) out["openedBy"] = std::string(name);
        }
    }
    return out;
}

}  // namespace nimbrel::state
