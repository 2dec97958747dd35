#pragma once

#include <filesystem>

#include "config/model.hpp"
#include "port/port.hpp"
#include "support/texts.hpp"

namespace nimbrel::config {

inline constexpr const char* no_data_root_text = tr_noop("Could not resolve AppData");
// The data folder's name under the user's data root.
inline constexpr const char* product_folder = "Nimbrel";

// The data folder, created with its `icons` subfolder when missing.
Result<std::filesystem::path> data_dir(platform::Services& services);
// The data folder alone: the configuration must not depend on the icon cache's folder,
// so a file named `icons` costs the icons and nothing else.
Result<std::filesystem::path> config_folder(platform::Services& services);
Result<std::filesystem::path> config_path(platform::Services& services);

// Where a configuration file that could not be used stands now.
enum class Standing {
    kept_aside,      // moved to `kept_as`
    still_in_place,  // could not be moved: a save would overwrite it, so saves wait
    taken_away,      // gone from its place before it could be moved
};

// A configuration file that could not be used, and where it was kept.
struct SetAsideFile {
    std::string reason;             // the reader's text, with line and column where known
    std::filesystem::path kept_as;  // empty unless kept aside
    Standing standing = Standing::kept_aside;
    std::filesystem::path original;  // where it stood
};

struct LoadedFile {
    AppConfig config;
    std::optional<SetAsideFile> set_aside;
};

// Never fails: a missing file is written with the default configuration; a file that
// cannot be used is moved aside, under a name that says so, and the default answered.
// Hubs whose id repeats an earlier hub's get new ids, saved at once. Temporary files
// left by a save that was cut short are removed.
LoadedFile load_config_file(platform::Services& services);
AppConfig load_config(platform::Services& services);

// A configuration file's text read as load_config_file reads it, or the reader's reason
// why it cannot be used: strict JSON within the reader's limits, every ring within its
// size, then the same repairs (a low dwell time, an empty accent, a shortcut two hubs claim).
Result<AppConfig> read_config_document(std::string_view text);

// Copies the file at `path` beside it as `config.<why>-DATE-TIME.json` and answers the
// copy's path; an empty path when there is no file to keep.
Result<std::filesystem::path> keep_copy_aside(const std::filesystem::path& path, std::string_view why);

// Before anything is saved over an unusable file that is still in place: tries again to
// keep it aside, and refuses while it cannot, so a user's file is never overwritten.
Result<void> keep_aside_before_saving(SetAsideFile& file);

// Checks the rings, then replaces the whole file; a failure leaves the old file whole.
Result<void> save_config(platform::Services& services, const AppConfig& config);

}  // namespace nimbrel::config
