#include "host/setup.hpp"

#include <algorithm>

#include "placement/orb_windows.hpp"
#include "placement/pie_window.hpp"
#include "placement/settings_window.hpp"
#include "hubs/hub_operations.hpp"
#include "hubs/hub_shortcuts.hpp"
#include "shell/launching.hpp"
#include "support/ignore.hpp"
#include "support/product.hpp"
#include "support/texts.hpp"

namespace nimbrel::host {

platform::TrayMenu tray_menu()
{
    return {"Nimbrel",
            {{"new_hub", tr("New hub")},
             {"settings", tr("Open Nimbrel")},
             {"open_config", tr("Open config folder")},
             {"", ""},
             {"quit", tr("Quit Nimbrel")}},
            // A middle click on a StatusNotifier icon opens settings, as a double-click would.
            "settings"};
}

Result<void> run_setup(App& app, bool first_run)
{
    NIMBREL_CHECK(app.desktop.install_tray(tray_menu()));
    // The pie draws through WebKit's compositing path, whose set-up in both processes
    // cost about a tenth of a start on two cores, all before the first orb was painted.
    // So the hidden pie is made once the orbs have had their time; a pie opened sooner
    // makes its window on the spot.
    app.desktop.call_later(pie_window_after_start, [app]() mutable {  // `App` is references only
        ignore(placement::ensure_pie_window(app), "opening a pie makes the window again");
    });

    const auto hubs = app.state.snapshot_config().hubs;
    std::vector<std::string> wanted;
    for (const auto& hub : hubs) wanted.push_back(placement::orb_label(hub.id));
    for (const auto& label : app.desktop.window_labels()) {
        const bool stale = label.rfind(product::windows_orb_prefix, 0) == 0 &&
                           std::find(wanted.begin(), wanted.end(), label) == wanted.end();
        if (stale) ignore(app.desktop.close_window(label), "a stale orb of a gone hub does nothing");
    }
    for (const auto& hub : hubs) ignore(placement::ensure_orb_window(app, hub), "one orb's trouble spares the others");
    // A combination another program holds waits for settings; the others are bound.
    hubs::bind_hub_shortcuts(app, app.state.snapshot_config());

    if (first_run) ignore(placement::open_settings(app), "the tray and a second start offer settings again");
    return success();
}

void quit(App& app)
{
    // Every change is saved as it is made: there is nothing left to write.
    app.desktop.request_exit(0);
}

void run_tray_item(App& app, std::string_view item_id)
{
    if (item_id == "quit") {
        quit(app);
    } else if (item_id == "new_hub") {
        ignore(hubs::create_hub(app), "tray actions ignore their failures");
    } else if (item_id == "settings") {
        ignore(placement::open_settings(app), "tray actions ignore their failures");
    } else if (item_id == "open_config") {
        ignore(shell::open_config_folder(app.services), "tray actions ignore their failures");
    }
}

}  // namespace nimbrel::host
