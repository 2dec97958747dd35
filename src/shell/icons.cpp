#include "shell/icons.hpp"

#include "config/config_file.hpp"

namespace nimbrel::shell {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view data_url_prefix = "data:image/png;base64,";

std::string data_url(std::string_view png)
{
    return std::string(data_url_prefix) + platform::base64_encode(png);
}

// Extraction failures are never shown: whatever went wrong, the square stands in.
Result<std::string> extract_png(platform::Services& services, std::string_view path)
{
    if (auto image = services.file_icon(path)) {
        if (auto png = platform::encode_png(*image)) return png;
    }
    return platform::encode_png(fallback_icon());
}

}  // namespace

platform::RgbaImage fallback_icon()
{
    constexpr std::uint32_t side = 64;
    platform::RgbaImage image{side, side, {}};
    image.pixels.reserve(side * side * 4);
    for (std::uint32_t i = 0; i < side * side; ++i) image.pixels.insert(image.pixels.end(), {0x7E, 0xB8, 0xD4, 0xFF});
    return image;
}

Result<std::string> get_icon(platform::Services& services, std::string_view path)
{
    // The key is the text exactly as given: no trimming, case folding or separator fixes.
    const std::string key = platform::sha256_hex(path);
    NIMBREL_TRY(folder, config::data_dir(services));
    const fs::path cached = folder / "icons" / (key + ".png");

    std::error_code code;
    if (fs::exists(fs::status(cached, code))) {
        NIMBREL_TRY(bytes, platform::read_file(cached));
        return data_url(bytes);
    }

    NIMBREL_TRY(png, extract_png(services, path));
    // Whole-file replacement: a file cut short by a crash would otherwise be answered
    // for good, since cached files are never checked again.
    NIMBREL_CHECK(platform::replace_file(cached, png));
    return data_url(png);
}

}  // namespace nimbrel::shell
