#include "config/config_file.hpp"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "config/json_form.hpp"
#include "config/rings.hpp"
#include "support/os_error.hpp"

namespace nimbrel::config {
namespace fs = std::filesystem;

namespace {

Result<void> create_folder(const fs::path& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) return error(os_error_text(code));
    // create_directories accepts an existing path of any kind; a file in the way is a failure.
    if (!fs::is_directory(folder, code)) return error(os_error_text(std::make_error_code(std::errc::not_a_directory)));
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

// Keeps a file we could not use under a name that says what it is and when, so a
// hand-edited file with one typo is never lost when the default takes its place.
void keep_aside(const fs::path& path)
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
        std::string name = std::string("config.unusable-") + stamp;
        if (attempt > 0) name += "-" + std::to_string(attempt);
        const fs::path target = folder / (name + ".json");
        std::error_code code;
        if (fs::exists(target, code)) continue;
        fs::rename(path, target, code);
        return;
    }
}

AppConfig repaired(AppConfig config)
{
    if (config.dwell_ms < min_dwell_ms) config.dwell_ms = min_dwell_ms;
    if (config.accent.empty()) config.accent = default_accent;
    return config;
}

}  // namespace

Result<fs::path> data_dir(platform::Services& services)
{
    auto root = services.user_data_root();
    if (!root) return error(no_data_root_text);
    const fs::path folder = *root / "Nimbrel";
    NIMBREL_CHECK(create_folder(folder));
    NIMBREL_CHECK(create_folder(folder / "icons"));
    return folder;
}

Result<fs::path> config_path(platform::Services& services)
{
    NIMBREL_TRY(folder, data_dir(services));
    return folder / "config.json";
}

AppConfig load_config(platform::Services& services)
{
    const auto path = config_path(services);
    if (!path) return AppConfig{};
    std::error_code code;
    if (!fs::exists(fs::symlink_status(*path, code)) || code) {
        AppConfig fresh;
        (void)save_config(services, fresh);
        return fresh;
    }
    const auto text = read_whole_file(*path);
    auto parsed = text ? parse_config_file(*text) : Result<AppConfig>(error("unreadable"));
    if (!parsed || !validate_rings(parsed->hubs)) {
        keep_aside(*path);
        return AppConfig{};
    }
    return repaired(std::move(parsed).value());
}

Result<void> save_config(platform::Services& services, const AppConfig& config)
{
    NIMBREL_CHECK(validate_rings(config.hubs));
    NIMBREL_TRY(path, config_path(services));
    NIMBREL_CHECK(create_folder(path.parent_path()));
    return platform::replace_file(path, config_file_text(config));
}

}  // namespace nimbrel::config
