#include "config/config_file.hpp"

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "config/ids.hpp"
#include "config/json_form.hpp"
#include "config/rings.hpp"
#include "support/ignore.hpp"
#include "support/os_error.hpp"
#include "support/texts.hpp"

namespace nimbrel::config {
namespace fs = std::filesystem;

namespace {

Result<void> create_folder(const fs::path& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) return os_error(code);
    // create_directories accepts an existing path of any kind; a file in the way is a failure.
    if (!fs::is_directory(folder, code)) return os_error(std::make_error_code(std::errc::not_a_directory));
    return success();
}

std::optional<std::string> read_whole_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return std::move(text).str();
}

enum class Keeping { move, copy };

// Keeps a file under a name that says what it is and when (`config.unusable-DATE-TIME.json`
// for a file we could not use), so a hand-edited file with one typo is never lost when the
// default takes its place, nor a setup when an import replaces it.
Result<fs::path> keep_aside(const fs::path& path, std::string_view why = "unusable", Keeping keeping = Keeping::move)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "config." + std::string(why) + "-" + stamp;
        if (attempt > 0) name += "-" + std::to_string(attempt);
        const fs::path target = folder / (name + ".json");
        std::error_code code;
        if (fs::exists(fs::symlink_status(target, code))) continue;
        if (keeping == Keeping::move)
            fs::rename(path, target, code);
        else
            fs::copy_file(path, target, fs::copy_options::none, code);
        if (code) return os_error(code);
        return target;
    }
    return error(ErrorKind::already_exists, "every name for a kept file is taken");
}

// The reader's text without the JSON library's own error-code prefix.
std::string plain_reason(std::string reason)
{
    if (reason.rfind("[json.exception.", 0) == 0) {
        if (const auto end = reason.find("] "); end != std::string::npos) reason.erase(0, end + 2);
    }
    return reason;
}

// A hand-copied hub block brings its id along; two hubs with one id would share one orb.
Result<bool> give_repeated_hub_ids_new_ones(platform::Services& services, AppConfig& config)
{
    bool changed = false;
    std::set<std::string> seen;
    for (Hub& hub : config.hubs) {
        if (seen.insert(hub.id).second) continue;
        NIMBREL_TRY(fresh, new_id(services));
        hub.id = std::move(fresh);
        seen.insert(hub.id);
        changed = true;
    }
    return changed;
}

AppConfig repaired(AppConfig config)
{
    if (config.dwell_ms < min_dwell_ms) config.dwell_ms = min_dwell_ms;
    if (config.accent.empty()) config.accent = default_accent;
    // One combination opens one hub: a hand-copied hub gives up the shortcut it brought.
    std::set<std::string> taken;
    for (Hub& hub : config.hubs)
        if (hub.shortcut && !taken.insert(*hub.shortcut).second) hub.shortcut.reset();
    return config;
}

}  // namespace

Result<fs::path> config_folder(platform::Services& services)
{
    auto root = services.user_data_root();
    if (!root) {
        // The user is told what the folder is for; the system's kind stays with it.
        Error failure = std::move(root).take_error();
        failure.text = tr(no_data_root_text);
        return failure;
    }
    const fs::path folder = *root / product_folder;
    NIMBREL_CHECK(create_folder(folder));
    return folder;
}

Result<fs::path> data_dir(platform::Services& services)
{
    NIMBREL_TRY(folder, config_folder(services));
    NIMBREL_CHECK(create_folder(folder / "icons"));
    return folder;
}

Result<fs::path> config_path(platform::Services& services)
{
    NIMBREL_TRY(folder, config_folder(services));
    ignore(create_folder(folder / "icons"), "the icon cache's trouble is the cache's alone");
    return folder / "config.json";
}

Result<AppConfig> read_config_document(std::string_view text)
{
    auto parsed = parse_config_file(text);
    if (!parsed) {
        Error failure = std::move(parsed).take_error();
        failure.text = plain_reason(std::move(failure.text));
        return failure;
    }
    NIMBREL_CHECK(validate_rings(parsed->hubs));
    return repaired(std::move(parsed).value());
}

Result<fs::path> keep_copy_aside(const fs::path& path, std::string_view why)
{
    std::error_code code;
    if (fs::symlink_status(path, code).type() == fs::file_type::not_found) return fs::path();
    return keep_aside(path, why, Keeping::copy);
}

LoadedFile load_config_file(platform::Services& services)
{
    const auto path = config_path(services);
    if (!path) return {};
    platform::remove_replace_leftovers(*path);
    std::error_code code;
    if (!fs::exists(fs::symlink_status(*path, code)) || code) {
        AppConfig fresh;
        ignore(save_config(services, fresh), "the program runs from memory and the next save writes it");
        return {fresh, std::nullopt};
    }
    const auto text = read_whole_file(*path);
    auto parsed = text ? parse_config_file(*text) : Result<AppConfig>(error(ErrorKind::io, "the file cannot be read"));
    Result<void> usable = parsed ? validate_rings(parsed->hubs) : Result<void>(parsed.failure());
    if (!usable) {
        SetAsideFile unusable{plain_reason(usable.error()), {}, Standing::still_in_place, *path};
        ignore(keep_aside_before_saving(unusable), "saves wait for it and try again");
        return {AppConfig{}, std::move(unusable)};
    }

    AppConfig loaded = repaired(std::move(parsed).value());
    if (auto renamed = give_repeated_hub_ids_new_ones(services, loaded); renamed && *renamed)
        ignore(save_config(services, loaded), "the new ids hold in memory and the next save writes them");
    return {std::move(loaded), std::nullopt};
}

AppConfig load_config(platform::Services& services)
{
    return load_config_file(services).config;
}

Result<void> keep_aside_before_saving(SetAsideFile& file)
{
    if (file.standing != Standing::still_in_place) return success();
    std::error_code code;
    // A file that is not there needs keeping no more; one that cannot be looked at may be.
    if (fs::symlink_status(file.original, code).type() == fs::file_type::not_found) {
        file.standing = Standing::taken_away;
        return success();
    }
    auto kept = keep_aside(file.original);
    if (!kept) {
        return error(ErrorKind::io, filled(tr("Not saved: the configuration file that could not be read is still in "
                                              "its place (%s). Make its folder writable or move the file away, then "
                                              "try again."),
                                           {kept.error()}));
    }
    file.kept_as = std::move(kept).value();
    file.standing = Standing::kept_aside;
    return success();
}

Result<void> save_config(platform::Services& services, const AppConfig& config)
{
    NIMBREL_CHECK(validate_rings(config.hubs));
    NIMBREL_TRY(path, config_path(services));
    return platform::replace_file(path, config_file_text(config));
}

}  // namespace nimbrel::config
