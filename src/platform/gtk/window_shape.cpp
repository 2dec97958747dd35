// Which pixels of a window catch the pointer, as the core shapes them, so transparent
// parts let clicks through to what lies below. Without a compositing manager
// transparency cannot be drawn at all; the same shape then also cuts the window, so no
// black squares show.
#include <gdk/gdkx.h>

#include <cmath>
#include <cstring>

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

// The shape in the window's pixels; none for the whole window. The core gives it in the
// page's pixels.
CairoRegionPtr shape_region(const InputShape& shape, int width, int height)
{
    if (shape.kind == InputShape::Kind::whole) return {};
    const double zoom = text_scale();
    CairoRegionPtr region(cairo_region_create());
    for (const ShapeDisc& disc : shape.discs) {
        const CairoRegionPtr part =
            disc_region(disc.center_x * zoom, disc.center_y * zoom, disc.radius * zoom, width, height);
        cairo_region_union(region.get(), part.get());
    }
    for (const ShapeRect& rect : shape.rects) {
        const int left = std::max(0, static_cast<int>(std::floor(rect.x * zoom)));
        const int top = std::max(0, static_cast<int>(std::floor(rect.y * zoom)));
        const int right = std::min(width, static_cast<int>(std::ceil((rect.x + rect.width) * zoom)));
        const int bottom = std::min(height, static_cast<int>(std::ceil((rect.y + rect.height) * zoom)));
        if (right <= left || bottom <= top) continue;
        const cairo_rectangle_int_t span{left, top, right - left, bottom - top};
        cairo_region_union_rectangle(region.get(), &span);
    }
    return region;
}

// The input shape as it goes to the server: one pixel of it turned over while the
// entry is in its second phase (see shape_before_every_frame).
CairoRegionPtr input_region(const WindowEntry& entry, int width, int height)
{
    CairoRegionPtr region = shape_region(entry.shape, width, height);
    if (!region || !entry.shape_turned) return region;
    cairo_rectangle_int_t pixel{0, 0, 1, 1};
    if (cairo_region_num_rectangles(region.get()) > 0) {
        cairo_region_get_rectangle(region.get(), 0, &pixel);
        pixel.width = pixel.height = 1;
    }
    cairo_region_xor_rectangle(region.get(), &pixel);
    return region;
}

void set_input_shape(WindowEntry& entry)
{
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(entry.window), &width, &height);
    const CairoRegionPtr region = input_region(entry, width, height);
    gtk_widget_input_shape_combine_region(entry.window, region.get());
}

void on_before_paint(GdkFrameClock*, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.shape.kind == InputShape::Kind::whole) return;
    entry.shape_turned = !entry.shape_turned;
    set_input_shape(entry);
    // The window manager must hear of the new shape before the frame's pixels reach the
    // compositor: once the server has answered, its notice has gone out.
    gdk_display_sync(gtk_widget_get_display(entry.window));
}

// Once a run of frames has ended, one frame more after the shape has been set again and
// the window manager has long had it: whatever frame came before, the last one leaves
// the shape in force. Measured without it, one corner click in ten still went astray.
constexpr guint settle_after_ms = 120;
constexpr guint heard_after_ms = 30;

gboolean on_shape_heard(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.shape_settle.release();  // this source ends by returning G_SOURCE_REMOVE
    entry.shape_settling = true;
    if (GdkWindow* gdk_window = gtk_widget_get_window(entry.window))
        gdk_window_invalidate_rect(gdk_window, nullptr, TRUE);
    return G_SOURCE_REMOVE;
}

gboolean on_frames_over(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.shape_settle.release();
    entry.shape_turned = !entry.shape_turned;
    set_input_shape(entry);
    gdk_display_sync(gtk_widget_get_display(entry.window));
    entry.shape_settle = SourceId(g_timeout_add(heard_after_ms, on_shape_heard, &entry));
    return G_SOURCE_REMOVE;
}

void on_after_paint(GdkFrameClock*, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.shape.kind == InputShape::Kind::whole) return;
    if (entry.shape_settling) {
        entry.shape_settling = false;
        return;
    }
    entry.shape_settle = SourceId(g_timeout_add(settle_after_ms, on_frames_over, &entry));
}

}  // namespace

bool on_xwayland(GdkDisplay* display)
{
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    // Xwayland names its outputs XWAYLAND0, XWAYLAND1, and so on; no other X server does.
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        const char* model = gdk_monitor_get_model(gdk_display_get_monitor(display, i));
        if (model && std::strncmp(model, "XWAYLAND", 8) == 0) return true;
    }
    return false;
}

void shape_before_every_frame(WindowEntry& entry)
{
    if (!entry.window || !entry.window_spec.transparent) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(entry.window);
    if (!clock) return;
    g_signal_connect(clock, "before-paint", G_CALLBACK(on_before_paint), &entry);
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), &entry);
}

void stop_shaping_frames(WindowEntry& entry)
{
    entry.shape_settle.reset();
    if (GdkFrameClock* clock = entry.window ? gtk_widget_get_frame_clock(entry.window) : nullptr)
        g_signal_handlers_disconnect_by_data(clock, &entry);
}

void apply_shape(WindowEntry& entry)
{
    if (!entry.window || !entry.window_spec.transparent) return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(entry.window), &width, &height);
    const CairoRegionPtr region = shape_region(entry.shape, width, height);
    set_input_shape(entry);
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(entry.window));
    if (composited) {
        gtk_widget_shape_combine_region(entry.window, nullptr);
    } else {
        const CairoRegionPtr drawn =
            entry.drawn_shape ? shape_region(*entry.drawn_shape, width, height) : CairoRegionPtr();
        gtk_widget_shape_combine_region(entry.window, entry.drawn_shape ? drawn.get() : region.get());
    }
}

}  // namespace nimbrel::platform::gtk
