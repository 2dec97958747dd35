#include "hubs/hub_transfer.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "config/config_file.hpp"
#include "config/ids.hpp"
#include "config/json_form.hpp"
#include "config/key_combination.hpp"
#include "hubs/hub_operations.hpp"
#include "hubs/hub_shortcuts.hpp"
#include "placement/orb_windows.hpp"
#include "placement/pie_window.hpp"
#include "support/ignore.hpp"
#include "support/product.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::hubs {
namespace fs = std::filesystem;
using namespace config;

namespace {

// What an import keeps beside the configuration before it replaces it.
constexpr std::string_view before_import = "before-import";

void collect_entry_ids(const Ring& ring, std::set<std::string>& ids)
{
    for (const MenuItem& item : ring) {
        ids.insert(item.id);
        if (const auto* folder = std::get_if<Folder>(&item.kind)) collect_entry_ids(folder->items, ids);
    }
}

// Entries whose id is taken (or empty) get a fresh one; the ids they end with are taken.
Result<void> renew_taken_entry_ids(platform::Services& services, Ring& ring, std::set<std::string>& taken)
{
    for (MenuItem& item : ring) {
        if (item.id.empty() || taken.count(item.id)) {
            NIMBREL_TRY(fresh, new_id(services));
            item.id = std::move(fresh);
        }
        taken.insert(item.id);
        if (auto* folder = std::get_if<Folder>(&item.kind))
            NIMBREL_CHECK(renew_taken_entry_ids(services, folder->items, taken));
    }
    return success();
}

bool overlaps(const Hub& a, const Hub& b, const platform::MonitorBounds& monitor)
{
    if (a.monitor != b.monitor) return false;
    return std::abs(a.x - b.x) * monitor.width < product::orb_size &&
           std::abs(a.y - b.y) * monitor.height < product::orb_size;
}

// Closes the orbs of hubs that are gone and shows or places every hub's orb.
void show_orbs(state::App& app, const AppConfig& config)
{
    std::set<std::string> wanted;
    for (const Hub& hub : config.hubs) wanted.insert(placement::orb_label(hub.id));
    for (const std::string& label : app.desktop.window_labels())
        if (label.starts_with(product::windows_orb_prefix) && !wanted.count(label))
            ignore(app.desktop.close_window(label), "the hub is gone from the file");
    for (const Hub& hub : config.hubs)
        ignore(placement::ensure_orb_window(app, hub), "the hub is saved; its orb comes with the next start");
}

Result<std::size_t> primary_index(const platform::Desktop& desktop,
                                  const std::vector<platform::MonitorBounds>& monitors)
{
    const auto primary = desktop.primary_monitor();
    if (primary && *primary) {
        const auto found = std::find(monitors.begin(), monitors.end(), **primary);
        if (found != monitors.end()) return static_cast<std::size_t>(found - monitors.begin());
    }
    return std::size_t{0};
}

}  // namespace

Result<std::size_t> export_hubs(state::App& app, const fs::path& path)
{
    // Wine's file replacement put the file where a folder stood, the folder's files and
    // all; a folder is never the place for an export.
    std::error_code code;
    if (fs::is_directory(path, code))
        return error(ErrorKind::invalid_argument, filled(tr("%s is a folder; choose a file name"), {utf8_of(path)}));
    const AppConfig config = app.state.snapshot_config();
    NIMBREL_CHECK(platform::replace_file(path, config_file_text(config)));
    return config.hubs.size();
}

Result<AppConfig> read_hubs_file(const fs::path& path)
{
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (!code && size > max_hubs_file_bytes)
        return error(ErrorKind::invalid_data,
                     filled(tr("The file holds %s MB; a hubs file holds at most %s MB"),
                            {std::to_string(size >> 20), std::to_string(max_hubs_file_bytes >> 20)}));
    NIMBREL_TRY(text, platform::read_file(path));
    NIMBREL_TRY(read, read_config_document(text));
    if (read.hubs.empty()) return error(ErrorKind::invalid_data, tr("The file holds no hubs"));
    return read;
}

void fit_on_monitors(Hub& hub, const std::vector<platform::MonitorBounds>& monitors, std::size_t primary_index,
                     const std::vector<Hub>& others)
{
    if (monitors.empty()) return;
    if (hub.monitor >= monitors.size()) hub.monitor = static_cast<std::uint32_t>(primary_index);
    const auto within = [](double fraction) { return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.5; };
    hub.x = within(hub.x);
    hub.y = within(hub.y);
    const platform::MonitorBounds& monitor = monitors[hub.monitor];
    const auto taken = [&](const Hub& candidate) {
        return std::any_of(others.begin(), others.end(),
                           [&](const Hub& other) { return overlaps(candidate, other, monitor); });
    };
    if (!taken(hub)) return;
    // Down the right-hand side, as new hubs go, to the first place no orb takes.
    for (std::size_t n = 1; n <= 64; ++n) {
        Hub moved = hub;
        moved.x = 0.82 - 0.07 * static_cast<double>((n - 1) / 7);
        moved.y = 0.18 + std::fmod(static_cast<double>(n) * 0.07, 0.45);
        if (moved.x < 0.05) break;
        if (!taken(moved)) {
            hub.x = moved.x;
            hub.y = moved.y;
            return;
        }
    }
}

Result<Imported> import_hubs(state::App& app, const fs::path& path, ImportMode mode)
{
    NIMBREL_TRY(file, read_hubs_file(path));
    const AppConfig before = app.state.snapshot_config();
    const auto monitors = app.desktop.monitors();
    const std::size_t primary = monitors ? primary_index(app.desktop, *monitors).value() : 0;
    Imported imported;
    imported.hubs = file.hubs.size();

    if (mode == ImportMode::replace) {
        NIMBREL_TRY(config_file, config_path(app.services));
        // Two hubs with one id would share one orb: the later gets a new id.
        std::set<std::string> hub_ids;
        for (Hub& hub : file.hubs) {
            if (hub.id.empty() || !hub_ids.insert(hub.id).second) {
                NIMBREL_TRY(fresh, new_id(app.services));
                hub.id = std::move(fresh);
                hub_ids.insert(hub.id);
            }
            hub.name = hub_name_from(hub.name);
        }
        NIMBREL_TRY(kept, keep_copy_aside(config_file, before_import));
        auto replaced = app.state.change_config([&](AppConfig& config) -> Result<void> {
            config = file;
            // Bound before it is saved: a combination the system refuses here is dropped.
            for (const auto& refused : bind_hub_shortcuts(app, config))
                for (Hub& hub : config.hubs)
                    if (hub.id == refused.hub_id) hub.shortcut.reset();
            return save_config(app.services, config);
        });
        if (!replaced) {
            bind_hub_shortcuts(app, before);
            // Nothing changed, so there is nothing to have kept.
            if (!kept.empty()) {
                std::error_code code;
                fs::remove(kept, code);
            }
            return std::move(replaced).take_error();
        }
        imported.kept_aside = std::move(kept);
    } else {
        std::vector<std::string> added_ids;
        auto added = app.state.change_config([&](AppConfig& config) -> Result<void> {
            std::set<std::string> hub_ids, entry_ids, shortcuts;
            for (const Hub& hub : config.hubs) {
                hub_ids.insert(hub.id);
                collect_entry_ids(hub.items, entry_ids);
                if (hub.shortcut) shortcuts.insert(*hub.shortcut);
            }
            for (Hub hub : file.hubs) {
                if (hub.id.empty() || hub_ids.count(hub.id)) {
                    NIMBREL_TRY(fresh, new_id(app.services));
                    hub.id = std::move(fresh);
                }
                hub_ids.insert(hub.id);
                NIMBREL_CHECK(renew_taken_entry_ids(app.services, hub.items, entry_ids));
                hub.name = hub_name_from(hub.name);
                // A combination a hub here holds stays with it.
                if (hub.shortcut && !shortcuts.insert(*hub.shortcut).second) hub.shortcut.reset();
                if (monitors) fit_on_monitors(hub, *monitors, primary, config.hubs);
                added_ids.push_back(hub.id);
                config.hubs.push_back(std::move(hub));
            }
            for (const auto& refused : bind_hub_shortcuts(app, config))
                for (Hub& hub : config.hubs)
                    if (hub.id == refused.hub_id &&
                        std::find(added_ids.begin(), added_ids.end(), hub.id) != added_ids.end())
                        hub.shortcut.reset();
            return save_config(app.services, config);
        });
        if (!added) {
            bind_hub_shortcuts(app, before);
            return std::move(added).take_error();
        }
    }

    imported.config = app.state.snapshot_config();
    show_orbs(app, imported.config);
    // The pie may show a hub that is gone or changed.
    placement::close_pie(app);
    ignore(notify_config_updated(app, imported.config), "the import is saved; a page that missed it reloads");
    return imported;
}

}  // namespace nimbrel::hubs
