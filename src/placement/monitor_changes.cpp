#include "placement/monitor_changes.hpp"

#include "placement/geometry.hpp"
#include "placement/orb_windows.hpp"
#include "placement/pie_window.hpp"
#include "support/ignore.hpp"

namespace nimbrel::placement {
namespace {

bool lies_within(const platform::MonitorBounds& area, platform::PixelPoint corner, platform::PixelSize size)
{
    return corner.x >= area.left && corner.y >= area.top &&
           std::int64_t{corner.x} + size.width <= std::int64_t{area.left} + area.width &&
           std::int64_t{corner.y} + size.height <= std::int64_t{area.top} + area.height;
}

// Whether the pie stands wholly within one monitor's work area, where it can be seen
// and reached.
bool pie_on_a_monitor(const platform::Desktop& desktop)
{
    const auto corner = desktop.outer_position(pie_label);
    const auto size = desktop.outer_size(pie_label);
    const auto areas = desktop.work_areas();
    if (!corner || !size || !areas) return false;
    for (const auto& area : *areas)
        if (lies_within(area, *corner, *size)) return true;
    return false;
}

}  // namespace

void follow_monitors(state::App& app)
{
    const auto session = app.state.pie_session();
    const std::optional<std::string> pie_orb =
        session ? std::optional<std::string>(orb_label(session->hub.id)) : std::nullopt;
    const auto pie_orb_before = pie_orb ? window_centre(app.desktop, *pie_orb) : std::nullopt;

    // Placed as at start, also making an orb again that the system took away with its
    // monitor; a gone hub's orb is not this moment's business.
    for (const auto& hub : app.state.snapshot_config().hubs)
        ignore(ensure_orb_window(app, hub), "one orb's trouble spares the others; the next change places it again");

    // The pie's ring is drawn about the orb's place at its opening: after the orb moved it
    // would circle empty desktop, and a pie on a monitor that went is out of reach.
    const bool pie_still_right = pie_orb && pie_orb_before && window_centre(app.desktop, *pie_orb) == pie_orb_before &&
                                 pie_on_a_monitor(app.desktop);
    if (!pie_still_right) close_pie(app);
}

}  // namespace nimbrel::placement
