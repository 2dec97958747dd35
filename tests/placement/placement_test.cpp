/*
 * Checks where orbs stand and what a drag stores. A hub keeps its orb's centre as fractions of a
 * monitor; ensure_orb_window turns them into a pixel corner, drag_orb moves the orb under the
 * cursor, and finish_orb_drag turns the place back into a monitor index and fractions. The tests
 * run both directions on a fake desktop and read back the window, the configuration and the saved
 * file.
 */
#include "placement/geometry.hpp"
#include "placement/orb_drag.hpp"
#include "placement/orb_windows.hpp"
#include "port/window_errors.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using platform::PixelPoint;
using Placement = nimbrel::testing::CoreFixture;

// Truncation goes toward zero, rounding takes halves away from it. Values past 32 bits stop at the
// limits and NaN gives 0, since a plain cast of either is undefined in C++.
TEST(PixelConversion, TruncatesOrRoundsWithSaturation)
{
    EXPECT_EQ(placement::truncate_to_pixel(959.99), 959);
    EXPECT_EQ(placement::truncate_to_pixel(-0.5), 0);
    EXPECT_EQ(placement::truncate_to_pixel(1e12), 2147483647);
    EXPECT_EQ(placement::truncate_to_pixel(-1e12), -2147483648);
    EXPECT_EQ(placement::truncate_to_pixel(std::nan("")), 0);
    EXPECT_EQ(placement::round_to_pixel(138.5), 139);
    EXPECT_EQ(placement::round_to_pixel(-2.5), -3);
    EXPECT_EQ(placement::round_to_pixel(std::nan("")), 0);
}

TEST_F(Placement, OrbsStandWhereTheirFractionsSay)
{
    // The corner is the monitor's origin plus fraction times size, less half the orb: 960 - 46 =
    // 914, or 960 - 69 = 891 at scale 1.5. Fractions of 1.0 give (1874, 1034), held to 1920 - 92 =
    // 1828 and 1080 - 92 = 988. The last case tells the primary from the first in the list, which
    // would give an x of 2834.
    const struct {
        const char* what;
        std::vector<platform::FakeDesktop::Monitor> monitors;
        std::size_t primary;
        double x, y;
        std::uint32_t monitor;
        PixelPoint expected;
    } cases[] = {
        {"centre of one monitor", {{{0, 0, 1920, 1080}, 1.0}}, 0, 0.5, 0.5, 0, {914, 494}},
        {"scale 1.5 makes the orb 138", {{{0, 0, 1920, 1080}, 1.5}}, 0, 0.5, 0.5, 0, {891, 471}},
        {"a missing monitor falls back to the primary", {{{0, 0, 1920, 1080}, 1.0}}, 0, 0.5, 0.5, 3, {914, 494}},
        {"bottom-right corner is pulled back on screen", {{{0, 0, 1920, 1080}, 1.0}}, 0, 1.0, 1.0, 0, {1828, 988}},
        {"a monitor left of the primary",
         {{{0, 0, 1920, 1080}, 1.0}, {{-1280, 0, 1280, 1024}, 1.0}},
         0,
         0.25,
         0.5,
         1,
         {-1280 + 320 - 46, 512 - 46}},
        {"primary second in the list",
         {{{1920, 0, 1920, 1080}, 1.0}, {{0, 0, 1920, 1080}, 1.0}},
         1,
         0.5,
         0.5,
         7,
         {914, 494}},
    };
    for (const auto& c : cases) {
        set_monitors(c.monitors, c.primary);
        auto h = hub("a", c.x, c.y, c.monitor);
        // A new window for each case, so that its size comes from this case's scale.
        if (desktop.has_window("orb-a")) {
            ASSERT_TRUE(desktop.close_window("orb-a"));
        }
        ASSERT_TRUE(placement::ensure_orb_window(app, h)) << c.what;
        EXPECT_EQ(position_of("orb-a"), c.expected) << c.what;
        EXPECT_TRUE(desktop.window("orb-a")->visible) << c.what;
        EXPECT_TRUE(desktop.window("orb-a")->tool_window) << c.what;
    }
}

TEST_F(Placement, EnsuringTwiceKeepsOneWindowPlacedTwice)
{
    auto h = hub("a");
    ASSERT_TRUE(placement::ensure_orb_window(app, h));
    h.x = 0.25;
    ASSERT_TRUE(placement::ensure_orb_window(app, h));
    // The second call only moves the window that exists, to a centre of 0.25 × 1920 = 480.
    EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "create_window orb-a"), 1);
    EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "raise_and_move orb-a"), 2);
    EXPECT_EQ(position_of("orb-a").x, 480 - 46);
    EXPECT_EQ(desktop.window("orb-a")->window_spec.title, "Hub a");
}

TEST_F(Placement, FailuresLeaveTheNewWindowOffScreenAndUnstyled)
{
    desktop.fail("monitors");
    const auto placed = placement::ensure_orb_window(app, hub("a"));
    EXPECT_EQ(placed.error(), "monitors failed");
    // The window is made before the monitors are read, so this failure leaves it at its first
    // place, without the tool style.
    EXPECT_EQ(position_of("orb-a"), (PixelPoint{-10000, -10000}));
    EXPECT_FALSE(desktop.window("orb-a")->tool_window);

    platform::FakeDesktop no_primary;
    // Monitor 1 isn't in the list and no primary can stand in for it.
    no_primary.set_monitors({{{0, 0, 800, 600}, 1.0}}, std::nullopt);
    state::App bare{state, no_primary, services};
    EXPECT_EQ(placement::ensure_orb_window(bare, hub("b", 0.5, 0.5, 1)).error(), "No monitor");
    EXPECT_EQ(placement::place_orb(app, hub("nobody")).failure(), platform::missing_window("orb-nobody"));
}

TEST_F(Placement, DraggingFollowsTheCursorAndStoresFractions)
{
    set_hubs({hub("a")});
    ASSERT_TRUE(placement::ensure_orb_window(app, hub("a")));
    // The cursor is the orb's centre, so the corner is 46 less each way, then held on the monitor:
    // (5, 5) gives (-41, -41), pulled to (0, 0).
    const struct {
        PixelPoint cursor;
        PixelPoint corner;
    } moves[] = {{{1000, 600}, {954, 554}}, {{5, 5}, {0, 0}}, {{1919, 1079}, {1828, 988}}};
    for (const auto& move : moves) {
        desktop.set_cursor(move.cursor);
        ASSERT_TRUE(placement::drag_orb(app, "a"));
        EXPECT_EQ(position_of("orb-a"), move.corner);
    }
    desktop.set_cursor({1000, 600});
    ASSERT_TRUE(placement::drag_orb(app, "a"));
    ASSERT_TRUE(placement::finish_orb_drag(app, "a"));
    const auto stored = state.snapshot_config().hubs[0];
    // Taken from the centre, not the corner: 1000 / 1920 and, below, 600 / 1080.
    EXPECT_EQ(stored.x, 0.5208333333333334);
    EXPECT_EQ(stored.y, 0.5555555555555556);
    EXPECT_EQ(stored.monitor, 0u);
    EXPECT_NE(file_text().find("\"x\": 0.5208333333333334"), std::string::npos);
    EXPECT_TRUE(desktop.broadcasts.empty()) << "a drag tells no page";

    ASSERT_TRUE(desktop.raise_and_move("orb-a", {0, 0}));
    ASSERT_TRUE(placement::finish_orb_drag(app, "a"));
    EXPECT_NEAR(state.snapshot_config().hubs[0].x, 46.0 / 1920, 1e-15);
    EXPECT_NEAR(state.snapshot_config().hubs[0].y, 46.0 / 1080, 1e-15);
    ASSERT_TRUE(desktop.raise_and_move("orb-a", {-40, 100}));  // centre within 2 % of the left edge
    ASSERT_TRUE(placement::finish_orb_drag(app, "a"));
    // The centre is at -40 + 46 = 6; 6 / 1920 is about 0.003 and is raised to 0.02. The 46 / 1920
    // above, about 0.024, was kept.
    EXPECT_EQ(state.snapshot_config().hubs[0].x, 0.02);
}

TEST_F(Placement, ADragEndingOnTheSecondMonitorStoresItsIndexAndFractions)
{
    set_monitors({{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 1280, 1024}, 1.0}});
    set_hubs({hub("a")});
    ASSERT_TRUE(placement::ensure_orb_window(app, hub("a")));
    // Fractions count from the second monitor's own corner: 640 / 1280 and 256 / 1024.
    desktop.set_cursor({1920 + 640, 256});
    ASSERT_TRUE(placement::drag_orb(app, "a"));
    desktop.calls.clear();
    ASSERT_TRUE(placement::finish_orb_drag(app, "a"));
    // The desktop hears that the drag ended before the place is read and stored.
    ASSERT_FALSE(desktop.calls.empty());
    EXPECT_EQ(desktop.calls.front(), "end_drag orb-a");
    const auto stored = state.snapshot_config().hubs[0];
    EXPECT_EQ(stored.monitor, 1u);
    EXPECT_EQ(stored.x, 0.5);
    EXPECT_EQ(stored.y, 0.25);
}

TEST_F(Placement, DragFailuresAnswerTheirTexts)
{
    set_hubs({hub("a")});
    // A missing window is told as every desktop tells it, kind and all.
    EXPECT_EQ(placement::drag_orb(app, "a").failure(), platform::missing_window("orb-a"));
    EXPECT_EQ(placement::finish_orb_drag(app, "a").failure(), platform::missing_window("orb-a"));
    // A window whose hub isn't in the configuration: finish_orb_drag has nowhere to store and
    // refuses, while drag_orb gets as far as reading the cursor.
    ASSERT_TRUE(placement::ensure_orb_window(app, hub("ghost")));
    EXPECT_EQ(placement::finish_orb_drag(app, "ghost").error(), "Unknown hub ghost");
    desktop.fail("cursor_position");
    EXPECT_EQ(placement::drag_orb(app, "ghost").error(), "cursor_position failed");

    platform::FakeDesktop no_primary;
    no_primary.set_monitors({{{0, 0, 800, 600}, 1.0}}, std::nullopt);
    state::App bare{state, no_primary, services};
    // Works without a primary because monitor 0 is in the list. Once the orb is moved off it,
    // neither a monitor under the orb nor a primary is left.
    ASSERT_TRUE(placement::ensure_orb_window(bare, hub("a")));
    ASSERT_TRUE(no_primary.raise_and_move("orb-a", {5000, 5000}));  // off every monitor
    EXPECT_EQ(placement::finish_orb_drag(bare, "a").error(), "No monitor");
}

TEST_F(Placement, MoveHubClampsFractionsButNotTheMonitor)
{
    set_hubs({hub("a")});
    // The fractions are held to 0.02..0.98, but monitor 9 is stored as given; placing an orb falls
    // back to the primary for an index that isn't there. The hub needs no orb window for this.
    EXPECT_EQ(call("move_hub", R"({"id":"a","x":-3,"y":7,"monitor":9})").text, "null");
    const auto stored = state.snapshot_config().hubs[0];
    EXPECT_EQ(stored.x, 0.02);
    EXPECT_EQ(stored.y, 0.98);
    EXPECT_EQ(stored.monitor, 9u);
    EXPECT_EQ(call("move_hub", R"({"id":"b","x":1,"y":0.5,"monitor":0})").text, "Unknown hub b");
    EXPECT_TRUE(desktop.broadcasts.empty());
}
