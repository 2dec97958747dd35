#include "hubs/hub_shortcuts.hpp"

#include "config/config_file.hpp"
#include "config/key_combination.hpp"
#include "config/rings.hpp"
#include "hubs/hub_operations.hpp"
#include "placement/pie_window.hpp"
#include "support/ignore.hpp"
#include "support/texts.hpp"

namespace nimbrel::hubs {

std::vector<platform::KeyBinding> key_bindings_of(const config::AppConfig& config)
{
    std::vector<platform::KeyBinding> bindings;
    for (const auto& hub : config.hubs) {
        if (!hub.shortcut) continue;
        // The file keeps only combinations that read; one that no longer does binds nothing.
        if (auto combination = config::parse_key_combination(*hub.shortcut))
            bindings.push_back({hub.id, std::move(*combination), hub.name});
    }
    return bindings;
}

std::vector<RefusedShortcut> bind_hub_shortcuts(state::App& app, const config::AppConfig& config)
{
    const auto bindings = key_bindings_of(config);
    auto results = app.desktop.bind_shortcuts(bindings);
    std::vector<RefusedShortcut> refused;
    for (std::size_t i = 0; i < bindings.size() && i < results.size(); ++i) {
        if (results[i]) continue;
        Error failure = std::move(results[i]).take_error();
        failure.text = filled(tr("The system would not give Nimbrel %s (%s); it may belong to another program"),
                              {config::key_combination_text(bindings[i].combination), failure.text});
        refused.push_back({bindings[i].hub_id, std::move(failure)});
    }
    return refused;
}

Result<config::AppConfig> set_hub_shortcut(state::App& app, std::string_view hub_id,
                                           std::optional<std::string_view> shortcut)
{
    std::optional<std::string> combination;
    if (shortcut) {
        NIMBREL_TRY(canonical, config::canonical_key_combination(*shortcut));
        combination = std::move(canonical);
    }
    const config::AppConfig before = app.state.snapshot_config();
    auto changed = app.state.change_config([&](config::AppConfig& config) -> Result<void> {
        NIMBREL_TRY(hub, config::find_hub(config.hubs, hub_id));
        if (combination) {
            for (const auto& other : config.hubs) {
                if (other.id != hub->id && other.shortcut == combination)
                    return error(ErrorKind::already_exists,
                                 filled(tr("%s already opens the hub \"%s\""), {*combination, other.name}));
            }
        }
        hub->shortcut = combination;
        // Bound before it is saved, so a combination the system refuses never reaches the file.
        for (auto& refused : bind_hub_shortcuts(app, config))
            if (refused.hub_id == hub->id) return std::move(refused.failure);
        return config::save_config(app.services, config);
    });
    if (!changed) {
        // What the system refused before it refuses again; that is no news here.
        bind_hub_shortcuts(app, before);
        return std::move(changed).take_error();
    }
    const auto saved = app.state.snapshot_config();
    ignore(notify_config_updated(app, saved), "the shortcut is saved and bound");
    return saved;
}

Result<void> open_pie_by_shortcut(state::App& app, std::string_view hub_id)
{
    return placement::open_pie(app, hub_id, placement::PieMode::use, state::OpenedBy::keyboard);
}

}  // namespace nimbrel::hubs
