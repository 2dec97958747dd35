// Which pixels of a window catch the pointer. The orb is round and the pie a disc
// around the ring the page draws, so the transparent corners let clicks through to
// what lies below. Without a compositing manager transparency cannot be drawn at all;
// the same shape then also cuts the window, so no black squares show.
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

// Past this distance from the pie's centre the pie view lets the pointer go.
constexpr double pie_reach = 196;
constexpr double default_pie_center_x = 200, default_pie_center_y = 185;

// A disc as a stack of one-pixel rows.
cairo_region_t* disc_region(double cx, double cy, double radius, int width, int height)
{
    cairo_region_t* region = cairo_region_create();
    for (int row = 0; row < height; ++row) {
        const double dy = row + 0.5 - cy;
        if (std::abs(dy) >= radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const int left = std::max(0, static_cast<int>(std::floor(cx - half + 0.5)));
        const int right = std::min(width, static_cast<int>(std::ceil(cx + half - 0.5)));
        if (right <= left) continue;
        const cairo_rectangle_int_t span{left, row, right - left, 1};
        cairo_region_union_rectangle(region, &span);
    }
    return region;
}

}  // namespace

WindowShape shape_for_label(std::string_view label)
{
    if (label.starts_with("orb-")) return {WindowShape::Kind::inscribed_disc};
    if (label == "pie") return {WindowShape::Kind::disc, default_pie_center_x, default_pie_center_y, pie_reach};
    return {};
}

void apply_shape(WindowEntry& entry)
{
    if (!entry.window || !entry.window_spec.transparent) return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(entry.window), &width, &height);
    cairo_region_t* region = nullptr;
    switch (entry.shape.kind) {
        case WindowShape::Kind::whole:
            break;
        case WindowShape::Kind::inscribed_disc:
            region = disc_region(width / 2.0, height / 2.0, std::min(width, height) / 2.0, width, height);
            break;
        case WindowShape::Kind::disc: {
            // The page gives the ring in its own pixels.
            const double zoom = text_scale();
            region = disc_region(entry.shape.center_x * zoom, entry.shape.center_y * zoom, entry.shape.radius * zoom,
                                 width, height);
            break;
        }
    }
    gtk_widget_input_shape_combine_region(entry.window, region);
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(entry.window));
    gtk_widget_shape_combine_region(entry.window, composited ? nullptr : region);
    if (region) cairo_region_destroy(region);
}

void update_pie_shape(WindowEntry& entry, std::string_view session_json)
{
    const auto session = nlohmann::json::parse(session_json, nullptr, false);
    if (!session.is_object()) return;
    const auto number = [&](const char* key, double fallback) {
        return session.contains(key) && session[key].is_number() ? session[key].get<double>() : fallback;
    };
    // The editor puts its menus and fields anywhere in the window.
    if (session.contains("edit") && session["edit"] == true)
        entry.shape = {WindowShape::Kind::whole};
    else
        entry.shape = {WindowShape::Kind::disc, number("centerX", default_pie_center_x),
                       number("centerY", default_pie_center_y), pie_reach};
    apply_shape(entry);
}

}  // namespace nimbrel::platform::gtk
