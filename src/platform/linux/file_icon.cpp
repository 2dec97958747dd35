// File icons as the desktop draws them: the icon theme's picture for the file's kind,
// never a preview of its content.
#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/main_context.hpp"

namespace nimbrel::platform {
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

// The icon a desktop entry names. One that names a file was read with the rest of the
// facts and is handed to GTK as those bytes, never as the path.
gio::ObjectRef<GIcon> entry_icon(const gio::FileFacts& facts)
{
    if (facts.entry_icon.empty()) return {};
    if (facts.entry_icon_is_file) {
        if (facts.entry_icon_bytes.empty()) return {};
        auto* owned = new std::string(facts.entry_icon_bytes);
        const gio::OwnedBytes data(g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
        return gio::ObjectRef<GIcon>::adopt(g_bytes_icon_new(data.get()));
    }
    return gio::ObjectRef<GIcon>::adopt(g_icon_new_for_string(facts.entry_icon.c_str(), nullptr));
}

gio::ObjectRef<GIcon> icon_of_text(const std::string& text)
{
    if (text.empty()) return {};
    return gio::ObjectRef<GIcon>::adopt(g_icon_new_for_string(text.c_str(), nullptr));
}

}  // namespace

// Loading a theme reads its index and caches, which costs milliseconds, so the theme
// is made once and kept; GTK looks for changed icon folders by itself.
struct LinuxServices::IconState {
    gio::ObjectRef<GtkIconTheme> headless_theme;

    // The theme of the open display when the program has one; without a display (as in
    // tests) the default theme read from the installed icon folders.
    GtkIconTheme* theme()
    {
        if (GdkScreen* screen = gdk_screen_get_default()) return gtk_icon_theme_get_for_screen(screen);
        if (!headless_theme) headless_theme = gio::ObjectRef<GtkIconTheme>::adopt(gtk_icon_theme_new());
        return headless_theme.get();
    }
};

LinuxServices::LinuxServices(FileReading reading)
    : m_reading(std::move(reading)), m_icons(std::make_unique<IconState>())
{
}
LinuxServices::~LinuxServices() = default;

Result<RgbaImage> LinuxServices::file_icon(std::string_view path)
{
    NIMBREL_TRY(facts, read_facts(path));

    // The first of these the theme can draw wins.
    std::vector<gio::ObjectRef<GIcon>> candidates;
    if (facts.kind == gio::FileFacts::Kind::desktop_entry) candidates.push_back(entry_icon(facts));
    if (facts.kind == gio::FileFacts::Kind::program)
        candidates.push_back(gio::ObjectRef<GIcon>::adopt(g_themed_icon_new("application-x-executable")));
    candidates.push_back(icon_of_text(facts.icon));

    // The file was read above, on whatever thread asked; the theme is GTK's and reads
    // only its own folders.
    Result<RgbaImage> drawn = error("the file has no icon");
    gio::run_on_main_context([&] {
        GtkIconTheme* theme = m_icons->theme();
        for (const auto& icon : candidates) {
            if (!icon) continue;
            drawn = render(theme, icon.get());
            if (drawn) break;
        }
    });
    return drawn;
}

}  // namespace nimbrel::platform
