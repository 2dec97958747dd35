#include "shell/icons.hpp"

#include <chrono>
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

// A file written again within one tick of its file system's clock keeps its time, and
// if its size is kept too, its stamp: a tick is a few milliseconds on Linux and two
// seconds on FAT. So an answer is kept only once its file has been still for longer
// than that, which every cache file but one written this moment has.
constexpr std::chrono::seconds still_enough{3};

bool settled(const platform::FileStamp& stamp)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    return now.count() - stamp.modified_ns > std::chrono::nanoseconds(still_enough).count();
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

Result<std::string> get_icon(platform::Services& services, state::IconMemo& memo, std::string_view path)
{
    // A path answered before costs one look at its file's metadata while the file stays
    // as it was read; a changed or missing file is answered the long way below.
    if (const auto kept = memo.find(path)) {
        if (platform::file_stamp(kept->file) == kept->stamp) return kept->url;
        memo.forget(path);
    }

    // The key is the text exactly as given: no trimming, case folding or separator fixes.
    const fs::path name = platform::sha256_hex(path) + ".png";
    const auto answer_from = [&](const fs::path& file) -> std::optional<Result<std::string>> {
        // Stamped before reading: a file changed meanwhile has a newer stamp than the one
        // kept, so the next call reads it again.
        const auto stamp = platform::file_stamp(file);
        if (!stamp) return std::nullopt;
        auto bytes = platform::read_file(file);
        if (!bytes) return Result<std::string>(std::move(bytes).take_error());
        std::string url = data_url(*bytes);
        if (settled(*stamp)) memo.keep(path, {file, *stamp, url});
        return Result<std::string>(std::move(url));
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
    // Not kept: the file was written just now, so its stamp cannot be trusted yet.
    return data_url(png);
}

}  // namespace nimbrel::shell
