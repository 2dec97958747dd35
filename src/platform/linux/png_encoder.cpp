// PNG files through libpng's simplified writing interface.
#include <png.h>

#include "port/port.hpp"

namespace nimbrel::platform {

Result<std::string> encode_png(const RgbaImage& image)
{
    if (image.width == 0 || image.height == 0) return error("empty image");
    // libpng takes the row length as a signed 32-bit number.
    if (image.width > 0x7fffffffu / 4) return error("image too wide");
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    if (image.pixels.size() / row_bytes < image.height) return error("Could not build icon image");

    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = image.width;
    description.height = image.height;
    // Eight-bit sRGB with alpha is written exactly as given: no premultiplying.
    description.format = PNG_FORMAT_RGBA;

    const auto stride = static_cast<png_int_32>(row_bytes);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&description, nullptr, &size, 0, image.pixels.data(), stride, nullptr))
        return error(std::string("PNG encoding failed: ") + description.message);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&description, bytes.data(), &size, 0, image.pixels.data(), stride, nullptr))
        return error(std::string("PNG encoding failed: ") + description.message);
    bytes.resize(size);
    return bytes;
}

}  // namespace nimbrel::platform
