#include "placement/orb_windows.hpp"

#include "placement/geometry.hpp"
#include "port/window_errors.hpp"
#include "support/ignore.hpp"
#include "support/texts.hpp"

namespace nimbrel::placement {

std::string orb_label(std::string_view hub_id)
{
    return product::windows_orb_prefix + std::string(hub_id);
}

std::int32_t orb_size(const platform::Desktop& desktop, std::string_view label)
{
    const auto scale = desktop.scale_factor(label);
    // Without a scale the logical size serves as pixels, as at scale 1. A logical size of 60 at
    // scale 1.5 would give 90.
    return scale ? round_to_pixel(orb_logical_size * *scale) : static_cast<std::int32_t>(orb_logical_size);
}

void name_orb(state::App& app, const config::Hub& hub)
{
    const std::string label = orb_label(hub.id);
    if (app.desktop.has_window(label))
        ignore(app.desktop.set_title(label, hub.name), "window lists keep the old name until the next start");
}

Result<void> place_orb(state::App& app, const config::Hub& hub)
{
    const std::string label = orb_label(hub.id);
    if (!app.desktop.has_window(label)) return platform::missing_window(label);
    NIMBREL_TRY(monitors, app.desktop.monitors());
    platform::MonitorBounds monitor;
    if (hub.monitor < monitors.size()) {
        monitor = monitors[hub.monitor];
    } else {
        // A monitor that has gone away: the same fractions of the primary one.
        const auto primary = app.desktop.primary_monitor();
        if (!primary || !*primary) return error(ErrorKind::not_found, tr("No monitor"));
        monitor = **primary;
    }
    // A window moved onto a monitor of another scale may change its size there (Windows
    // resizes it for that monitor's DPI): it is placed again at that size, so that its
    // centre is the hub's place and it stays within the screen.
    for (int pass = 0; pass < 2; ++pass) {
        const std::int64_t size = orb_size(app.desktop, label);
        const std::int64_t x = monitor.left + std::int64_t{truncate_to_pixel(monitor.width * hub.x)} - size / 2;
        const std::int64_t y = monitor.top + std::int64_t{truncate_to_pixel(monitor.height * hub.y)} - size / 2;
        if (!app.desktop.raise_and_move(label, clamp_to_virtual_screen(app.desktop, x, y, size, size))) break;
        if (orb_size(app.desktop, label) == size) break;
    }
    return success();
}

Result<void> ensure_orb_window(state::App& app, const config::Hub& hub)
{
    const std::string label = orb_label(hub.id);
    if (app.desktop.has_window(label)) {
        name_orb(app, hub);
        return place_orb(app, hub);
    }
    platform::WindowSpec window_spec;
    window_spec.label = label;
    window_spec.title = hub.name;
    window_spec.inner_width = window_spec.inner_height = orb_logical_size;
    window_spec.logical_position = platform::PixelPoint{-10000, -10000};  // off every screen until placed
    window_spec.transparent = true;
    window_spec.visible = true;
    window_spec.file_drops = true;
    // Round: the transparent corners let the pointer through.
    window_spec.input_shape =
        platform::InputShape::disc(orb_logical_size / 2.0, orb_logical_size / 2.0, orb_logical_size / 2.0);
    NIMBREL_CHECK(app.desktop.create_window(window_spec));
    // Where transparency cannot be drawn, only the solid disc shows: the halo around it
    // would be drawn on black.
    ignore(app.desktop.set_drawn_shape(
               label, platform::InputShape::disc(orb_logical_size / 2.0, orb_logical_size / 2.0, orb_drawn_radius)),
           "the orb shows its whole round window");
    // Placing has to follow creation: `place_orb` fails without the window, and `orb_size` asks
    // for that window's scale.
    NIMBREL_CHECK(place_orb(app, hub));
    app.desktop.apply_tool_window_style(label);
    ignore(app.desktop.show_window(label), "an orb that cannot be shown has nothing to answer");
    return success();
}

}  // namespace nimbrel::placement
