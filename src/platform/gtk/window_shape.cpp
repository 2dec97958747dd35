// Which pixels of a window catch the pointer, as the core shapes them, so transparent
// parts let clicks through to what lies below. Without a compositing manager
// transparency cannot be drawn at all; the same shape then also cuts the window, so no
// black squares show.
#include <cmath>

#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

// A disc as a stack of one-pixel rows.
CairoRegionPtr disc_region(double cx, double cy, double radius, int width, int height)
{
    CairoRegionPtr region(cairo_region_create());
    for (int row = 0; row < height; ++row) {
        const double dy = row + 0.5 - cy;
        if (std::abs(dy) >= radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const int left = std::max(0, static_cast<int>(std::floor(cx - half + 0.5)));
        const int right = std::min(width, static_cast<int>(std::ceil(cx + half - 0.5)));
        if (right <= left) continue;
        const cairo_rectangle_int_t span{left, row, right - left, 1};
        cairo_region_union_rectangle(region.get(), &span);
    }
    return region;
}

}  // namespace

void apply_shape(WindowEntry& entry)
{
    if (!entry.window || !entry.window_spec.transparent) return;
    if (entry.warm_up_timer) {
        // Shown unseen: it takes no clicks, and its page draws nothing.
        CairoRegionPtr nothing(cairo_region_create());
        gtk_widget_input_shape_combine_region(entry.window, nothing.get());
        return;
    }
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(entry.window), &width, &height);
    CairoRegionPtr region;  // none: the whole window
    if (entry.shape.kind == InputShape::Kind::disc) {
        // The core gives the shape in the page's pixels.
        const double zoom = text_scale();
        region = disc_region(entry.shape.center_x * zoom, entry.shape.center_y * zoom, entry.shape.radius * zoom, width,
                             height);
    }
    gtk_widget_input_shape_combine_region(entry.window, region.get());
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(entry.window));
    gtk_widget_shape_combine_region(entry.window, composited ? nullptr : region.get());
}

}  // namespace nimbrel::platform::gtk
