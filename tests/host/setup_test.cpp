/*
 * Runs the host's start-up against the fixture's fake desktop and reads the outcome from what that
 * desktop recorded: its calls in order, windows, tray, broadcasts and exit code. Hubs are set
 * before anything starts, because the orbs are made from the stored configuration. Some tests go
 * through `the_host.start`, others call `host::run_setup` directly on `app` to look at that step
 * alone. The pie window is made only after a delay, which a test lets pass with `run_tasks`, so
 * its absence before that point is part of what is checked.
 */
#include <algorithm>

#include "placement/pie_window.hpp"
#include "host/host.hpp"
#include "host/setup.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;

namespace {

class Setup : public nimbrel::testing::CoreFixture {
protected:
    host::Host the_host{state, desktop, services};

    // Labels of the windows made so far, in order, taken from the call log. The prefix with its
    // trailing space is 14 characters long, so "create_window orb-a" gives "orb-a"; the two
    // numbers must change together.
    std::vector<std::string> created() const
    {
        std::vector<std::string> labels;
        for (const auto& call : desktop.calls)
            if (call.rfind("create_window ", 0) == 0) labels.push_back(call.substr(14));
        return labels;
    }
};

}  // namespace

TEST_F(Setup, TrayFirstThenOrbsInOrderAndSettingsOnAFirstRunThenTheHiddenPie)
{
    set_hubs({hub("b"), hub("a")});
    ASSERT_TRUE(the_host.start(true));
    EXPECT_EQ(desktop.calls[1], "install_tray");
    EXPECT_EQ(created(), (std::vector<std::string>{"main", "orb-b", "orb-a", "settings"}));
    // Stops one millisecond short of the delay; the single millisecond run below completes it.
    // Together they pin the moment at which the pie window appears.
    desktop.run_tasks(host::pie_window_after_start - std::chrono::milliseconds(1));
    EXPECT_FALSE(desktop.has_window("pie"));
    desktop.run_tasks(std::chrono::milliseconds(1));
    EXPECT_EQ(created(), (std::vector<std::string>{"main", "orb-b", "orb-a", "settings", "pie"}));
    EXPECT_FALSE(desktop.window("main")->visible);
    EXPECT_FALSE(desktop.window("pie")->visible);
    ASSERT_TRUE(desktop.tray);
    EXPECT_EQ(desktop.tray->tooltip, "Nimbrel");
    const std::vector<std::pair<std::string, std::string>> expected_menu{{"new_hub", "New hub"},
                                                                         {"settings", "Open Nimbrel"},
                                                                         {"open_config", "Open config folder"},
                                                                         {"", ""},
                                                                         {"quit", "Quit Nimbrel"}};
    // Must be fatal: the loop below indexes the tray's items by the expected count.
    ASSERT_EQ(desktop.tray->items.size(), expected_menu.size());
    for (std::size_t i = 0; i < expected_menu.size(); ++i) {
        EXPECT_EQ(desktop.tray->items[i].id, expected_menu[i].first);
        EXPECT_EQ(desktop.tray->items[i].text, expected_menu[i].second);
    }
}

TEST_F(Setup, ALaterRunOpensNoSettingsAndClosesStaleOrbs)
{
    set_hubs({hub("a")});
    // An orb whose hub is not in the configuration, made before setup runs so that setup has
    // something stale to close.
    ASSERT_TRUE(placement::ensure_orb_window(app, hub("gone")));
    ASSERT_TRUE(host::run_setup(app, false));
    EXPECT_FALSE(desktop.has_window("orb-gone"));
    EXPECT_TRUE(desktop.has_window("orb-a"));
    EXPECT_FALSE(desktop.has_window("settings"));
}

TEST_F(Setup, OnlyTheTrayCanStopIt)
{
    set_hubs({hub("a")});
    desktop.fail("install_tray");
    EXPECT_EQ(host::run_setup(app, true).error(), "install_tray failed");
    EXPECT_FALSE(desktop.has_window("pie"));

    platform::FakeDesktop no_windows;
    no_windows.fail("create_window");
    state::App bare{state, no_windows, services};
    // The same failing desktop gives two outcomes: `run_setup` carries on without its windows,
    // while `start` below reports the failure.
    EXPECT_TRUE(host::run_setup(bare, true)) << "window failures do not stop start-up";
    host::Host no_main{state, no_windows, services};
    EXPECT_EQ(no_main.start(false).error(), "create_window failed");
}

TEST_F(Setup, TrayItemsAndSecondStarts)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(the_host.start(false));
    the_host.on_tray_item("new_hub");
    EXPECT_EQ(state.snapshot_config().hubs.size(), 2u);
    the_host.on_tray_item("open_config");
    ASSERT_EQ(services.opened_folders.size(), 1u);
    EXPECT_EQ(services.opened_folders[0], root.path() / "Nimbrel");
    // An unknown id is ignored. That settings is still absent here shows that the second start
    // below is what opens it.
    the_host.on_tray_item("unknown");
    EXPECT_FALSE(desktop.has_window("settings"));
    the_host.on_second_start();
    EXPECT_TRUE(desktop.window("settings")->focused);
    desktop.user_close("settings");
    the_host.on_tray_secondary_activation();
    EXPECT_TRUE(desktop.window("settings")->visible);
    EXPECT_FALSE(desktop.exit_code);
    the_host.on_tray_item("quit");
    EXPECT_EQ(desktop.exit_code, 0);
}

// An installer's request to end the running copy ends it as Quit does, and shows nothing
// on the way, unlike a second start.
TEST_F(Setup, AQuitRequestEndsTheProgramWithoutShowingAnything)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(the_host.start(false));
    the_host.on_quit_request();
    EXPECT_EQ(desktop.exit_code, 0);
    EXPECT_FALSE(desktop.has_window("settings"));
}

TEST_F(Setup, APieOpenedBeforeItsWindowWasMadeMakesItAndKeepsItOpen)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(the_host.start(false));
    ASSERT_FALSE(desktop.has_window("pie"));
    ASSERT_TRUE(placement::open_pie(app, "a", placement::PieMode::use));
    EXPECT_TRUE(desktop.window("pie")->visible);
    // The delayed step still comes due after the pie was opened early. It has to leave the open
    // window alone, hence one creation in the whole log.
    desktop.run_tasks(host::pie_window_after_start);
    EXPECT_TRUE(desktop.window("pie")->visible);
    EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "create_window pie"), 1);
}

// The desktop's portal may answer long after the settings page asked how shortcuts work.
TEST_F(Setup, AChangedShortcutRouteTellsThePagesToAskAgain)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(the_host.start(true));
    // Drops whatever start-up broadcast, so that index 0 below is the event under test.
    desktop.broadcasts.clear();
    the_host.on_shortcut_route_changed();
    ASSERT_EQ(desktop.broadcasts.size(), 1u);
    EXPECT_EQ(desktop.broadcasts[0].event, "host-info-changed");
    EXPECT_EQ(desktop.broadcasts[0].payload_json, "null");
}
