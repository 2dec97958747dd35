#include "platform/gtk/gtk_toolkit.hpp"

#include <gtk/gtk.h>

namespace nimbrel::platform::gtk {
namespace {

constexpr int icon_size = 128;

RgbaImage to_rgba(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    auto* target = image.pixels.data();
    // GdkPixbuf keeps rows top to bottom with unpremultiplied alpha, as the image wants.
    for (int y = 0; y < height; ++y) {
        const guint8* row = source + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, target += 4) {
            const guint8* pixel = row + std::size_t(x) * channels;
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
            target[3] = alpha ? pixel[3] : 0xFF;
        }
    }
    return image;
}

Result<RgbaImage> render(GtkIconTheme* theme, GIcon* icon)
{
    auto found = gio::ObjectRef<GtkIconInfo>::adopt(
        gtk_icon_theme_lookup_by_gicon(theme, icon, icon_size, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (!found) return error("the icon theme has no such icon");
    gio::ErrorSlot failure;
    auto pixbuf = gio::ObjectRef<GdkPixbuf>::adopt(gtk_icon_info_load_icon(found.get(), failure.out()));
    if (!pixbuf) return error(failure.message("the icon could not be loaded"));
    if (gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) < 3 ||
        gdk_pixbuf_get_width(pixbuf.get()) <= 0 || gdk_pixbuf_get_height(pixbuf.get()) <= 0)
        return error("unexpected pixel format");
    return to_rgba(pixbuf.get());
}

// Loading a theme reads its index and caches, which costs milliseconds, so the theme
// is made once and kept; GTK looks for changed icon folders by itself.
class GtkToolkit final : public Toolkit {
public:
    Result<RgbaImage> draw_icon(std::span<const gio::ObjectRef<GIcon>> candidates) override
    {
        Result<RgbaImage> drawn = error("the file has no icon");
        GtkIconTheme* icons = theme();
        for (const auto& icon : candidates) {
            if (!icon) continue;
            drawn = render(icons, icon.get());
            if (drawn) break;
        }
        return drawn;
    }

    // With an open display, launches carry its startup notification; without one GIO
    // launches plainly.
    gio::ObjectRef<GAppLaunchContext> launch_context() override
    {
        if (GdkDisplay* display = gdk_display_get_default())
            return gio::ObjectRef<GAppLaunchContext>::adopt(
                G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
        return gio::ObjectRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
    }

private:
    // The theme of the open display when the program has one; without a display (as in
    // tests) the default theme read from the installed icon folders.
    GtkIconTheme* theme()
    {
        if (GdkScreen* screen = gdk_screen_get_default()) return gtk_icon_theme_get_for_screen(screen);
        if (!m_headless_theme) m_headless_theme = gio::ObjectRef<GtkIconTheme>::adopt(gtk_icon_theme_new());
        return m_headless_theme.get();
    }

    gio::ObjectRef<GtkIconTheme> m_headless_theme;
};

}  // namespace

std::shared_ptr<Toolkit> toolkit()
{
    return std::make_shared<GtkToolkit>();
}

}  // namespace nimbrel::platform::gtk
