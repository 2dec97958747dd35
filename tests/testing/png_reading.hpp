#pragma once

// Reads back the PNG data URLs the icon cache answers, with libpng and GLib (on Windows
// with WIC and CryptoAPI), so tests check pixels rather than bytes.

#ifndef _WIN32
#include <glib.h>
#include <png.h>
#endif

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "port/port.hpp"
#ifdef _WIN32
#include "win32/png_reading_wic.hpp"
#endif

namespace nimbrel::testing {

inline constexpr std::string_view png_data_url_prefix = "data:image/png;base64,";

#ifndef _WIN32
inline std::optional<platform::RgbaImage> decode_png(std::string_view bytes)
{
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&description, bytes.data(), bytes.size())) return std::nullopt;
    description.format = PNG_FORMAT_RGBA;
    platform::RgbaImage image{description.width, description.height, {}};
    image.pixels.resize(PNG_IMAGE_SIZE(description));
    if (!png_image_finish_read(&description, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&description);
        return std::nullopt;
    }
    return image;
}

inline std::string decode_base64(const std::string& encoded)
{
    gsize size = 0;
    guchar* decoded = g_base64_decode(encoded.c_str(), &size);
    std::string bytes(reinterpret_cast<const char*>(decoded), size);
    g_free(decoded);
    return bytes;
}
#endif

// The bytes a data URL carries, or none when it is not a PNG data URL.
inline std::optional<std::string> data_url_bytes(std::string_view url)
{
    if (url.substr(0, png_data_url_prefix.size()) != png_data_url_prefix) return std::nullopt;
    return decode_base64(std::string(url.substr(png_data_url_prefix.size())));
}

inline std::optional<platform::RgbaImage> decode_data_url(std::string_view url)
{
    const auto bytes = data_url_bytes(url);
    if (!bytes) return std::nullopt;
    return decode_png(*bytes);
}

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline Rgba pixel(const platform::RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    const auto* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// An image whose top half is one colour and bottom half another, to see rows in order.
inline platform::RgbaImage two_band_image(std::uint32_t side, Rgba top, Rgba bottom)
{
    platform::RgbaImage image{side, side, {}};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const Rgba c = y < side / 2 ? top : bottom;
            image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, c.a});
        }
    return image;
}

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

}  // namespace nimbrel::testing
