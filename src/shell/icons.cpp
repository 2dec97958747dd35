#include "shell/icons.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "config/config_file.hpp"

namespace nimbrel::shell {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view data_url_prefix = "data:image/png;base64,";

std::string data_url(std::string_view png)
{
    return std::string(data_url_prefix) + platform::base64_encode(png);
}

enum class Keep { cache_file, answer_only };

struct Extracted {
    std::string png;
    Keep keep = Keep::cache_file;
};

// Extraction failures are never shown: whatever went wrong, the square stands in. It is
// kept like any icon, unless no file was there: a cache file per path that was ever
// asked would grow the folder without end, and hide the icon once the file appears.
Result<Extracted> extract_png(platform::Services& services, std::string_view path)
{
    auto image = services.file_icon(path);
    if (image) {
        if (auto png = platform::encode_png(*image)) return Extracted{std::move(*png)};
    }
    const Keep keep = !image && image.kind() == ErrorKind::not_found ? Keep::answer_only : Keep::cache_file;
    NIMBREL_TRY(square, platform::encode_png(fallback_icon()));
    return Extracted{std::move(square), keep};
}

// Icons answered from their files within a day count as used that day: the file's time
// says when it was last written or used, so the least recently used go first.
constexpr std::chrono::hours use_resolution{24};

void note_use(const fs::path& file)
{
    std::error_code failed;
    const auto written = fs::last_write_time(file, failed);
    const auto now = fs::file_time_type::clock::now();
    if (!failed && now - written > use_resolution) fs::last_write_time(file, now, failed);
}

// Past `keep` files, removes the least recently used down to nine tenths of it, so the
// next new icons do not each sort the folder again.
void forget_least_used(const fs::path& folder, std::size_t keep)
{
    std::error_code failed;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        if (it->path().extension() == ".png") files.push_back(it->path());
    if (files.size() <= keep) return;
    std::vector<std::pair<fs::file_time_type, fs::path>> by_use;
    for (auto& file : files) by_use.emplace_back(fs::last_write_time(file, failed), std::move(file));
    std::sort(by_use.begin(), by_use.end());
    const std::size_t kept = keep - keep / 10;
    for (std::size_t i = 0; i + kept < by_use.size(); ++i) fs::remove(by_use[i].second, failed);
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

Result<std::string> get_icon(platform::Services& services, state::IconMemo& memo, std::string_view path,
                             std::size_t keep)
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
        note_use(file);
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

    NIMBREL_TRY(extracted, extract_png(services, path));
    if (extracted.keep == Keep::answer_only) return data_url(extracted.png);
    // Whole-file replacement: a file cut short by a crash would otherwise be answered
    // for good, since cached files are never checked again.
    NIMBREL_CHECK(platform::replace_file(cached, extracted.png));
    forget_least_used(cached.parent_path(), keep);
    // Not kept: the file was written just now, so its stamp cannot be trusted yet.
    return data_url(extracted.png);
}

}  // namespace nimbrel::shell
