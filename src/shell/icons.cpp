#include "shell/icons.hpp"

#include <optional>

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
    const fs::path name = platform::sha256_hex(path) + ".png";
    const auto answer_from = [](const fs::path& file) -> std::optional<Result<std::string>> {
        std::error_code code;
        if (!fs::exists(fs::status(file, code))) return std::nullopt;
        auto bytes = platform::read_file(file);
        if (!bytes) return Result<std::string>(std::move(bytes).take_error());
        return Result<std::string>(data_url(*bytes));
    };
    // A path seen before is answered from its file without re-making the folders, which
    // costs as much as the answer itself; a miss makes them as it always did.
    if (auto root = services.user_data_root())
        if (auto answered = answer_from(*root / config::product_folder / "icons" / name)) return std::move(*answered);
    NIMBREL_TRY(folder, config::data_dir(services));
    const fs::path cached = folder / "icons" / name;
    if (auto answered = answer_from(cached)) return std::move(*answered);

    NIMBREL_TRY(png, extract_png(services, path));
    // Whole-file replacement: a file cut short by a crash would otherwise be answered
    // for good, since cached files are never checked again.
    NIMBREL_CHECK(platform::replace_file(cached, png));
    return data_url(png);
}

}  // namespace nimbrel::shell
