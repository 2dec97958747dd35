#include "placement/orb_drag.hpp"

#include <algorithm>

#include "config/config_file.hpp"
#include "config/rings.hpp"
#include "placement/geometry.hpp"
#include "placement/orb_windows.hpp"
#include "port/window_errors.hpp"
#include "support/ignore.hpp"
#include "support/texts.hpp"

namespace nimbrel::placement {
namespace {

constexpr double min_fraction = 0.02, max_fraction = 0.98;

double clamp_fraction(double value)
{
    // The order of the arguments matters for NaN: `std::min` hands it on, and `std::max` then
    // keeps 0.02.
    return std::max(min_fraction, std::min(value, max_fraction));
}

// Changes one hub and saves, all under the configuration lock.
template <typename Change>
Result<void> change_hub(state::App& app, std::string_view hub_id, Change&& change)
{
    return app.state.change_config([&](config::AppConfig& config) -> Result<void> {
        // An unknown hub fails here, before the change runs or the file is written.
        NIMBREL_TRY(hub, config::find_hub(config.hubs, hub_id));
        change(*hub);
        return config::save_config(app.services, config);
    });
}

}  // namespace

Result<void> drag_orb(state::App& app, std::string_view hub_id)
{
    // Runs on every pointer move of a drag: no configuration, no file, one measurement.
    NIMBREL_TRY(cursor, app.desktop.cursor_position());
    const std::string label = orb_label(hub_id);
    if (!app.desktop.has_window(label)) return platform::missing_window(label);
    const std::int64_t size = orb_size(app.desktop, label);
    // The cursor marks the centre, but the window is moved by its corner: cursor x 500 with a
    // 90-pixel orb gives 455.
    const auto corner = clamp_to_virtual_screen(app.desktop, cursor.x - size / 2, cursor.y - size / 2, size, size);
    ignore(app.desktop.raise_and_move(label, corner), "the next pointer move tries again");
    return success();
}

Result<void> finish_orb_drag(state::App& app, std::string_view hub_id, DraggedFrom from)
{
    const std::string label = orb_label(hub_id);
    if (!app.desktop.has_window(label)) return platform::missing_window(label);
    app.desktop.end_drag(label);
    NIMBREL_TRY(position, app.desktop.outer_position(label));
    NIMBREL_TRY(size, app.desktop.outer_size(label));
    NIMBREL_TRY(monitors, app.desktop.monitors());
    const std::int64_t centre_x = std::int64_t{position.x} + size.width / 2;
    const std::int64_t centre_y = std::int64_t{position.y} + size.height / 2;

    auto found = monitor_at(monitors, centre_x, centre_y);
    if (!found) {
        // Off every monitor: measured against the primary, stored as monitor 0.
        const auto primary = app.desktop.primary_monitor();
        if (!primary || !*primary) return error(ErrorKind::not_found, tr("No monitor"));
        found = FoundMonitor{**primary, 0};
    }
    const auto& m = found->bounds;
    const double x = clamp_fraction(static_cast<double>(centre_x - m.left) / static_cast<double>(m.width));
    const double y = clamp_fraction(static_cast<double>(centre_y - m.top) / static_cast<double>(m.height));
    const auto index = static_cast<std::uint32_t>(found->index);
    NIMBREL_CHECK(change_hub(app, hub_id, [&](config::Hub& hub) {
        hub.x = x;
        hub.y = y;
        hub.monitor = index;
    }));
    // The orb now stands under a pointer that did not come to rest on it.
    if (const auto cursor = app.desktop.cursor_position(); cursor && from == DraggedFrom::pie)
        app.state.set_drag_end(state::DragEnd{std::string(hub_id), *cursor});
    return success();
}

Result<void> move_hub(state::App& app, std::string_view hub_id, double x, double y, std::uint32_t monitor)
{
    // The monitor index is stored as given; `place_orb` turns to the primary monitor when the
    // index is past the end of the list.
    return change_hub(app, hub_id, [&](config::Hub& hub) {
        hub.x = clamp_fraction(x);
        hub.y = clamp_fraction(y);
        hub.monitor = monitor;
    });
}

}  // namespace nimbrel::placement
