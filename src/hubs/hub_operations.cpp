#include "hubs/hub_operations.hpp"

#include <algorithm>

#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "config/key_combination.hpp"
#include "config/new_hub.hpp"
#include "config/rings.hpp"
#include "placement/orb_windows.hpp"
#include "placement/pie_window.hpp"
#include "hubs/hub_shortcuts.hpp"
#include "support/ignore.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::hubs {
using namespace config;
namespace {

constexpr std::size_t max_hub_name_length = 24;

// Tells every page and answers the configuration it was told.
Result<AppConfig> announce(state::App& app)
{
    // One snapshot serves both the broadcast and the answer, so the caller and the pages see the
    // same state.
    AppConfig snapshot = app.state.snapshot_config();
    ignore(notify_config_updated(app, snapshot), "the change is saved; a page that missed it reloads");
    return snapshot;
}

}  // namespace

Result<void> notify_config_updated(state::App& app, const AppConfig& config)
{
    return app.desktop.broadcast("config-updated", config_text(config, Layout::compact));
}

std::string hub_name_from(std::string_view typed)
{
    // Trimmed before it is cut, so leading blanks do not use up the 24 places: three blanks and 30
    // letters give the first 24 letters, and blanks alone give "Hub".
    std::string name = take_scalars(trim_unicode_space(typed), max_hub_name_length);
    return name.empty() ? "Hub" : name;
}

Result<Hub> create_hub(state::App& app)
{
    NIMBREL_TRY(hub, app.state.change_config([&](AppConfig& config) -> Result<Hub> {
        // The number passed on is the count so far plus one: with 2 hubs it is 3. If no hub can be
        // made, the list is still untouched.
        NIMBREL_TRY(created, config::make_new_hub(app.services, config.hubs.size() + 1));
        config.hubs.push_back(created);
        NIMBREL_CHECK(save_config(app.services, config));
        return created;
    }));
    NIMBREL_CHECK(placement::ensure_orb_window(app, hub));
    ignore(notify_config_updated(app, app.state.snapshot_config()), "the hub is saved and shown");
    ignore(placement::open_pie(app, hub.id, placement::PieMode::edit),
           "the new hub stands; its editor is a convenience");
    return hub;
}

Result<AppConfig> delete_hub(state::App& app, std::string_view hub_id)
{
    NIMBREL_CHECK(app.state.change_config([&](AppConfig& config) {
        // An unknown id erases nothing and is no error, so a second delete of the same hub can
        // succeed too.
        std::erase_if(config.hubs, [&](const Hub& hub) { return hub.id == hub_id; });
        return save_config(app.services, config);
    }));
    const std::string orb = placement::orb_label(hub_id);
    if (app.desktop.has_window(orb)) ignore(app.desktop.close_window(orb), "the hub is gone from the file");
    placement::close_pie(app);
    // The gone hub's shortcut is released; what the system refused before stays refused.
    bind_hub_shortcuts(app, app.state.snapshot_config());
    return announce(app);
}

Result<AppConfig> rename_hub(state::App& app, std::string_view hub_id, std::string_view name)
{
    NIMBREL_CHECK(app.state.change_config([&](AppConfig& config) -> Result<void> {
        NIMBREL_TRY(hub, find_hub(config.hubs, hub_id));
        hub->name = hub_name_from(name);
        return save_config(app.services, config);
    }));
    const AppConfig renamed = app.state.snapshot_config();
    // Looked up again in the snapshot, because another change may have deleted the hub in between;
    // then there is no orb to name.
    if (const auto hub = find_hub(renamed.hubs, hub_id); hub) placement::name_orb(app, **hub);
    return announce(app);
}

Result<AppConfig> set_hub_items(state::App& app, std::string_view hub_id, Ring items)
{
    NIMBREL_CHECK(app.state.change_config([&](AppConfig& config) -> Result<void> {
        // An unknown id returns here, before `items` is moved from or anything is saved. The ring
        // is then replaced as a whole, not merged.
        NIMBREL_TRY(hub, find_hub(config.hubs, hub_id));
        hub->items = std::move(items);
        return save_config(app.services, config);
    }));
    return announce(app);
}

Result<AppConfig> restore_hub(state::App& app, Hub hub, std::size_t index)
{
    if (hub.id.empty()) return error(ErrorKind::invalid_argument, tr("A hub needs an id"));
    // The page hands back what it kept, which may not be what was saved.
    hub.name = hub_name_from(hub.name);
    if (hub.shortcut) {
        auto canonical = canonical_key_combination(*hub.shortcut);
        hub.shortcut = canonical ? std::optional(std::move(*canonical)) : std::nullopt;
    }
    const AppConfig before = app.state.snapshot_config();
    auto restored = app.state.change_config([&](AppConfig& config) -> Result<void> {
        if (find_hub(config.hubs, hub.id))
            return error(ErrorKind::already_exists, filled(tr("Hub %s already exists"), {excerpt(hub.id)}));
        // A hub that took the combination meanwhile keeps it.
        for (const Hub& other : config.hubs)
            if (hub.shortcut && other.shortcut == hub.shortcut) hub.shortcut.reset();
        const auto place = config.hubs.begin() + static_cast<std::ptrdiff_t>(std::min(index, config.hubs.size()));
        Hub& placed = *config.hubs.insert(place, hub);
        // Bound before it is saved: the hub comes back without a combination the system
        // refuses now, which the user can set again in settings.
        for (const auto& refused : bind_hub_shortcuts(app, config))
            if (refused.hub_id == placed.id) placed.shortcut.reset();
        hub = placed;
        return save_config(app.services, config);
    });
    if (!restored) {
        bind_hub_shortcuts(app, before);
        return std::move(restored).take_error();
    }
    NIMBREL_CHECK(placement::ensure_orb_window(app, hub));
    return announce(app);
}

Result<AppConfig> save_settings(state::App& app, std::uint64_t dwell_ms, std::string accent)
{
    // The callback answers its own copy, so pages and caller get exactly this change, with the
    // dwell time already clamped.
    NIMBREL_TRY(saved, app.state.change_config([&](AppConfig& config) -> Result<AppConfig> {
        config.dwell_ms = std::clamp(dwell_ms, min_dwell_ms, max_dwell_ms);
        config.accent = std::move(accent);
        NIMBREL_CHECK(save_config(app.services, config));
        return config;
    }));
    ignore(notify_config_updated(app, saved), "the settings are saved");
    return saved;
}

}  // namespace nimbrel::hubs
