#pragma once

// Taking hubs along: a file in the configuration file's own form, written by the
// configuration's writer, and read back with its strict reader, either added to the
// hubs there are or in place of the whole setup.

#include <filesystem>

#include "config/model.hpp"
#include "state/app.hpp"

namespace nimbrel::hubs {

// The largest file an import reads: far beyond any setup (a full hub of 12 rings of
// 12 is some tens of kilobytes), and small enough to read at once.
inline constexpr std::uintmax_t max_hubs_file_bytes = 16u << 20;

// Writes the whole configuration to `path`, whole or not at all; answers how many hubs
// it holds.
Result<std::size_t> export_hubs(state::App& app, const std::filesystem::path& path);

// Reads a hubs file as the configuration is read at start; the reason a file cannot be
// used is the reader's.
Result<config::AppConfig> read_hubs_file(const std::filesystem::path& path);

enum class ImportMode {
    add,      // the file's hubs join the others, with new ids where theirs are taken
    replace,  // the file's setup takes the place of this one, which is kept aside first
};

struct Imported {
    config::AppConfig config;          // the configuration after the import
    std::size_t hubs = 0;              // how many hubs came from the file
    std::filesystem::path kept_aside;  // replace: the copy of the former file; empty if there was none
};

// Reads the file and adds or replaces. A file that cannot be read, holds no hub or would
// not save changes nothing.
Result<Imported> import_hubs(state::App& app, const std::filesystem::path& path, ImportMode mode);

// Where an added hub stands: on a monitor this desktop has (the primary one in place of
// one it lacks), within it, and off the places the orbs in `others` take.
void fit_on_monitors(config::Hub& hub, const std::vector<platform::MonitorBounds>& monitors, std::size_t primary_index,
                     const std::vector<config::Hub>& others);

}  // namespace nimbrel::hubs
