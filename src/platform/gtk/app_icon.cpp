/*
 * Paints the icon with cairo in memory at 64 pixels, then hands it to GTK as a pixbuf or writes it
 * out as a PNG. Each use draws its own surface, so neither depends on the other having run.
 */
#include "platform/gtk/app_icon.hpp"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/posix/single_instance.hpp"

namespace nimbrel::platform::gtk {

namespace {

// An orb: a dark glass disc with a ring in the default accent colour.
CairoSurfacePtr draw_icon(int size)
{
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    const CairoContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    const double c = size / 2.0;
    // At size 64 the radius is 29.44 and half the ring's width is 2.56, so the ring ends at 32,
    // just inside the image.
    cairo_arc(cr, c, c, size * 0.46, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0x0a / 255.0, 0x0e / 255.0, 0x14 / 255.0, 0.92);
    // Keeps the circle as the current path for the stroke below; a plain fill would clear it.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, size * 0.08);
    cairo_set_source_rgb(cr, 0x7e / 255.0, 0xb8 / 255.0, 0xd4 / 255.0);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, size * 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
    return surface;
}

}  // namespace

void install_default_window_icon()
{
    auto surface = draw_icon(64);
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, 64, 64));
    if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

Result<std::filesystem::path> app_icon_file()
{
    NIMBREL_TRY(folder, instance_folder());
    const auto path = folder / "nimbrel-tray.png";
    auto surface = draw_icon(64);
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        return error("could not write " + path.string());
    return path;
}

}  // namespace nimbrel::platform::gtk
