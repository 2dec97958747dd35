#include "placement/pie_window.hpp"

#include <algorithm>

#include "config/rings.hpp"
#include "placement/geometry.hpp"
#include "placement/orb_windows.hpp"
#include "port/window_errors.hpp"
#include "support/ignore.hpp"
#include "support/product.hpp"
#include "support/texts.hpp"

namespace nimbrel::placement {
namespace {

using product::pie_width, product::pie_height;
constexpr double orb_from_top = product::pie_orb_from_top;  // the orb's centre, from the pie window's top edge
constexpr double centre_margin = product::pie_centre_margin;
constexpr double centre_margin_bottom = product::pie_centre_margin_bottom;
// Past this distance from the ring's centre the pie view lets the pointer go, so only
// the disc within it catches the pointer.
constexpr double pie_reach = product::pie_reach;
// The ring's glass as the page draws it: what shows of a pie until its page says more.
constexpr double ring_radius = product::pie_ring_radius;

// What the desktop leaves to windows on the monitor under the orb's centre: a pie placed
// past a panel's edge would be pushed aside, and its ring drawn off the orb.
platform::MonitorBounds work_area(const platform::Desktop& desktop, const FoundMonitor& found)
{
    const auto areas = desktop.work_areas();
    if (!areas || found.index >= areas->size()) return found.bounds;
    const auto& area = (*areas)[found.index];
    return area.width > 0 && area.height > 0 ? area : found.bounds;
}

// The work area of the monitor under the orb's centre; the primary monitor when none
// holds it; else a fallback rectangle the pie's own size at the origin.
platform::MonitorBounds pie_rectangle(const platform::Desktop& desktop, std::optional<platform::PixelPoint> orb)
{
    platform::MonitorBounds fallback{0, 0, static_cast<std::uint32_t>(pie_width),
                                     static_cast<std::uint32_t>(pie_height)};
    if (!orb) return fallback;
    const auto monitors = desktop.monitors();
    if (!monitors) return fallback;
    if (const auto found = monitor_at(*monitors, orb->x, orb->y)) return work_area(desktop, *found);
    const auto primary = desktop.primary_monitor();
    return primary && *primary ? **primary : fallback;
}

// What catches the pointer: what is drawn, and in view mode the reach around the ring,
// so that a pointer straying just past the rim is still the pie's to let go of.
platform::InputShape pointer_shape(const state::PieSession& session, platform::InputShape drawn)
{
    if (!session.edit) drawn.discs.push_back({session.center_x, session.center_y, pie_reach});
    return drawn;
}

double scale_or_one(const platform::Desktop& desktop, std::string_view label)
{
    const auto scale = desktop.scale_factor(label);
    return scale ? *scale : 1.0;
}

// Whether a pie opened by a resting pointer no longer has the pointer within its reach.
// Where the desktop tells no cursor (Wayland), the page's own leave is all there is.
bool pointer_left_before_drawing(const platform::Desktop& desktop, const state::PieSession& session)
{
    if (session.edit || session.opened_by != state::OpenedBy::pointer) return false;
    const auto cursor = desktop.cursor_position();
    const auto corner = desktop.outer_position(pie_label);
    const auto scale = desktop.scale_factor(pie_label);
    if (!cursor || !corner || !scale || *scale <= 0) return false;
    const double x = static_cast<double>(std::int64_t{cursor->x} - corner->x) / *scale - session.center_x;
    const double y = static_cast<double>(std::int64_t{cursor->y} - corner->y) / *scale - session.center_y;
    return x * x + y * y > pie_reach * pie_reach;
}

}  // namespace

Result<void> ensure_pie_window(state::App& app)
{
    if (app.desktop.has_window(pie_label)) return success();
    platform::WindowSpec window_spec;
    window_spec.label = pie_label;
    window_spec.title = "Nimbrel";
    window_spec.inner_width = pie_width;
    window_spec.inner_height = pie_height;
    window_spec.logical_position = platform::PixelPoint{-10000, -10000};
    window_spec.transparent = true;
    window_spec.clean_repaints = true;
    window_spec.visible = false;
    window_spec.always_on_top = true;
    window_spec.file_drops = true;
    // A pie opened from the keyboard over another program leaves it as it found it.
    window_spec.focus_return = platform::FocusReturn::after_key_press;
    // Alt+F4 on a focused pie closes it as its page would, never destroys the window.
    window_spec.close_rule = platform::CloseRule::host_decides;
    window_spec.input_shape = platform::InputShape::disc(pie_width / 2, pie_height - centre_margin_bottom, pie_reach);
    NIMBREL_CHECK(app.desktop.create_window(window_spec));
    ignore(app.desktop.hide_window(pie_label), "a pie that cannot be hidden is shown again by the next session");
    app.desktop.apply_tool_window_style(pie_label);
    return success();
}

Result<void> open_pie(state::App& app, std::string_view hub_id, PieMode mode, state::OpenedBy opened_by)
{
    const bool edit = mode == PieMode::edit;
    NIMBREL_CHECK(config::find_hub(app.state.snapshot_config().hubs, hub_id));
    // An orb dropped under the pointer (dragged from its open pie, whose page cannot tell
    // the orb's) gets the pointer's enter but no rest: it waits for the pointer to move.
    // That enter is the only one it refuses.
    if (const auto end = app.state.drag_end(); end && !edit && opened_by == state::OpenedBy::pointer) {
        app.state.set_drag_end(std::nullopt);
        const auto cursor = app.desktop.cursor_position();
        if (end->hub_id == hub_id && cursor && *cursor == end->cursor)
            return error(ErrorKind::failed, tr("The orb has only just been moved here"));
    }
    NIMBREL_CHECK(ensure_pie_window(app));
    auto& desktop = app.desktop;
    const std::string orb = orb_label(hub_id);

    const auto orb_centre = window_centre(desktop, orb);
    const auto rect = pie_rectangle(desktop, orb_centre);
    const auto anchor = orb_centre ? *orb_centre
                                   : platform::PixelPoint{static_cast<std::int32_t>(rect.left + rect.width / 2),
                                                          static_cast<std::int32_t>(rect.top + rect.height / 2)};
    const auto place = [&](double scale) {
        const std::int64_t width = round_to_pixel(pie_width * scale);
        const std::int64_t height = round_to_pixel(pie_height * scale);
        const std::int64_t drop = round_to_pixel(orb_from_top * scale);
        const std::int64_t x =
            clamp_low_first(anchor.x - width / 2, rect.left,
                            std::max<std::int64_t>(rect.left, rect.left + std::int64_t{rect.width} - width));
        const std::int64_t y = clamp_low_first(
            anchor.y - drop, rect.top, std::max<std::int64_t>(rect.top, rect.top + std::int64_t{rect.height} - height));
        ignore(desktop.set_outer_position(pie_label, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}),
               "the pie opens where it was");
    };

    // Always on top first, so the pie never shows beneath the windows it covers.
    ignore(desktop.set_always_on_top(pie_label, true), "the pie still opens, perhaps under a window");
    const double scale = scale_or_one(desktop, pie_label);
    place(scale);
    // Moved onto a monitor of another scale, the pie has that scale now (and on Windows
    // that size): it is placed again for it, before it shows.
    if (const double moved = scale_or_one(desktop, pie_label); moved != scale) place(moved);
    ignore(desktop.set_logical_inner_size(pie_label, pie_width, pie_height), "the pie keeps its size");
    ignore(desktop.show_window(pie_label), "the session is sent all the same");
    // Keys need the focus; a tap needs it so that a tap on another window closes the pie.
    if (edit || opened_by != state::OpenedBy::pointer)
        ignore(desktop.focus_window(pie_label), "focus is the window manager's to give");

    const config::AppConfig config = app.state.snapshot_config();
    NIMBREL_TRY(hub, config::find_hub(config.hubs, hub_id));
    if (!desktop.has_window(pie_label)) return platform::missing_window(pie_label);
    NIMBREL_TRY(inner, desktop.inner_size(pie_label));
    const double scale_now = scale_or_one(desktop, pie_label);
    state::PieSession session;
    session.hub = *hub;
    session.edit = edit;
    session.dwell_ms = config.dwell_ms;
    session.accent = config.accent;
    session.width = inner.width / scale_now;
    session.height = inner.height / scale_now;
    session.opened_by = opened_by;

    double centre_x = session.width / 2, centre_y = session.height / 2;
    // The orb's centre found above still holds: asking the display again, with the pie
    // just mapped, costs a few round trips on the way to the first frame.
    const auto pie_position = desktop.outer_position(pie_label);
    const auto pie_scale = desktop.scale_factor(pie_label);
    if (orb_centre && pie_position && pie_scale) {
        centre_x = static_cast<double>(std::int64_t{orb_centre->x} - pie_position->x) / *pie_scale;
        centre_y = static_cast<double>(std::int64_t{orb_centre->y} - pie_position->y) / *pie_scale;
    }
    // The ring needs room on every side; the bottom keeps space for labels.
    session.center_x = std::max(centre_margin, std::min(centre_x, session.width - centre_margin));
    session.center_y = std::max(centre_margin, std::min(centre_y, session.height - centre_margin_bottom));

    app.state.set_pie_session(session);
    // The ring the page is about to draw, until the page tells what it draws.
    const auto ring = platform::InputShape::disc(session.center_x, session.center_y, ring_radius);
    ignore(desktop.set_drawn_shape(pie_label, ring), "the pie keeps its last shape");
    ignore(desktop.set_input_shape(pie_label, pointer_shape(session, ring)), "the pie keeps its last shape");
    ignore(desktop.broadcast("pie-session", config::write_json(state::to_json(session), config::Layout::compact)),
           "the pie asks for the last session when its page starts");
    return success();
}

Result<void> set_pie_shape(state::App& app, platform::InputShape drawn)
{
    if (!app.desktop.has_window(pie_label)) return platform::missing_window(pie_label);
    const auto session = app.state.pie_session();
    if (!session) return success();  // nothing is shown before the first session
    // A pointer that brushed past the orb may have left the pie before its page had the
    // session, or before the page had even loaded (the first opening after start on a
    // busy machine): the page then saw no leave and would wait for the pointer for ever.
    // Its first drawing is the moment to look where the pointer went.
    if (app.state.take_first_pie_drawing() && pointer_left_before_drawing(app.desktop, *session)) {
        close_pie(app);
        return success();
    }
    NIMBREL_CHECK(app.desktop.set_drawn_shape(pie_label, drawn));
    return app.desktop.set_input_shape(pie_label, pointer_shape(*session, std::move(drawn)));
}

void close_pie(state::App& app)
{
    if (app.desktop.has_window(pie_label))
        ignore(app.desktop.hide_window(pie_label), "a pie that cannot be hidden is shown again by the next session");
}

config::Json get_pie_session(state::App& app)
{
    const auto session = app.state.pie_session();
    return session ? state::to_json(*session) : config::Json(nullptr);
}

}  // namespace nimbrel::placement
