#include "host/setup.hpp"

#include <algorithm>

#include "desktop/settings_window.hpp"
#include "hubs/hub_operations.hpp"
#include "desktop/orb_windows.hpp"
#include "desktop/pie_window.hpp"
#include "shell/launching.hpp"

namespace nimbrel::host {

platform::TrayMenu tray_menu()
{
    return {"Nimbrel",
            {{"new_hub", "New hub"}, {"settings", "Open Nimbrel"}, {"open_config", "Open config folder"}, {"", ""},
             {"quit", "Quit Nimbrel"}}};
}

Result<void> run_setup(App& app, bool first_run)
{
    NIMBREL_CHECK(app.desktop.install_tray(tray_menu()));
    (void)desktop::ensure_pie_window(app);

    const auto hubs = app.state.snapshot_config().hubs;
    std::vector<std::string> wanted;
    for (const auto& hub : hubs) wanted.push_back(desktop::orb_label(hub.id));
    for (const auto& label : app.desktop.window_labels()) {
        const bool stale = label.rfind("orb-", 0) == 0 && std::find(wanted.begin(), wanted.end(), label) == wanted.end();
        if (stale) (void)app.desktop.close_window(label);
    }
    for (const auto& hub : hubs) (void)desktop::ensure_orb_window(app, hub);

    if (first_run) (void)desktop::open_settings(app);
    return success();
}

void run_tray_item(App& app, std::string_view item_id)
{
    if (item_id == "quit") {
        app.desktop.request_exit(0);
    } else if (item_id == "new_hub") {
        (void)hubs::create_hub(app);
    } else if (item_id == "settings") {
        (void)desktop::open_settings(app);
    } else if (item_id == "open_config") {
        (void)shell::open_config_folder(app.services);
    }
}

}  // namespace nimbrel::host
