#include "config/config_file.hpp"
#include "host/host.hpp"
#include "placement/pie_window.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using Monitor = platform::FakeDesktop::Monitor;
using platform::PixelPoint;

namespace {

const Monitor laptop{{0, 0, 1920, 1080}, 1.0};
const Monitor second{{1920, 0, 1280, 1024}, 1.0};

// Two monitors, hub "a" on the first (primary) and hub "b" on the second, saved and
// started: what a user has when a monitor comes or goes.
class MonitorChanges : public nimbrel::testing::CoreFixture {
protected:
    host::Host the_host{state, desktop, services};
    std::string saved;
    std::size_t broadcasts_at_start = 0;

    void SetUp() override
    {
        set_monitors({laptop, second});
        set_hubs({hub("a", 0.25, 0.5, 0), hub("b", 0.5, 0.5, 1)});
        ASSERT_TRUE(config::save_config(services, state.snapshot_config()));
        saved = file_text();
        ASSERT_TRUE(the_host.start(false));
        broadcasts_at_start = desktop.broadcasts.size();
    }

    void change_to(std::vector<Monitor> monitors) { desktop.change_monitors(std::move(monitors), 0, the_host); }

    // Only windows moved: the stored places, the file and every page are as they were.
    void expect_nothing_stored()
    {
        EXPECT_EQ(state.snapshot_config().hubs[1].monitor, 1u);
        EXPECT_EQ(state.snapshot_config().hubs[1].x, 0.5);
        EXPECT_EQ(file_text(), saved);
        EXPECT_EQ(desktop.broadcasts.size(), broadcasts_at_start);
    }
};

}  // namespace

TEST_F(MonitorChanges, OrbsFollowTheMonitorsFromTheirStoredPlaces)
{
    using Scale = platform::FakeDesktop::ScaleChange;
    struct Case {
        const char* what;
        Scale scale_change;
        std::vector<std::vector<Monitor>> changes;
        PixelPoint orb_b;  // its top-left corner after the last change
    };
    const Monitor wider{{1920, 0, 2560, 1440}, 1.0};
    const Monitor scaled{{1920, 0, 1280, 1024}, 2.0};
    const Case cases[] = {
        // The same fractions of the primary monitor: 960 − 46, 540 − 46.
        {"the second monitor unplugged", Scale::keeps_size, {{laptop}}, {914, 494}},
        {"unplugged, then plugged back", Scale::keeps_size, {{laptop}, {laptop, second}}, {1920 + 640 - 46, 512 - 46}},
        {"the second monitor's resolution changed", Scale::keeps_size, {{laptop, wider}}, {1920 + 1280 - 46, 720 - 46}},
        // Windows resizes the orb for the new scale (184 pixels); it is centred again.
        {"the second monitor's scale changed", Scale::resizes, {{laptop, scaled}}, {1920 + 640 - 92, 512 - 92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.set_scale_change(c.scale_change);
        change_to({laptop, second});
        for (const auto& monitors : c.changes) change_to(monitors);
        EXPECT_EQ(position_of("orb-b"), c.orb_b);
        EXPECT_EQ(position_of("orb-a"), (PixelPoint{480 - 46, 540 - 46}));
        EXPECT_TRUE(desktop.window("orb-b")->visible);
        expect_nothing_stored();
    }
}

TEST_F(MonitorChanges, AnOpenPieClosesOnlyWhenItNoLongerStandsOverItsOrb)
{
    struct Case {
        const char* hub;
        bool stays_open;
    };
    // Unplugging the second monitor moves "b" and leaves "a" where it was.
    for (const Case c : {Case{"b", false}, Case{"a", true}}) {
        SCOPED_TRACE(c.hub);
        change_to({laptop, second});
        ASSERT_TRUE(placement::open_pie(app, c.hub, placement::PieMode::edit));
        const auto sessions = desktop.broadcasts.size();
        change_to({laptop});
        EXPECT_EQ(desktop.window("pie")->visible, c.stays_open);
        EXPECT_EQ(desktop.broadcasts.size(), sessions);
        placement::close_pie(app);
    }
}

TEST_F(MonitorChanges, AnOrbTheSystemTookAwayWithItsMonitorIsMadeAgain)
{
    // A layer surface's monitor going away may end the surface and its window with it.
    ASSERT_TRUE(desktop.close_window("orb-b"));
    change_to({laptop});
    ASSERT_TRUE(desktop.has_window("orb-b"));
    EXPECT_EQ(position_of("orb-b"), (PixelPoint{914, 494}));
    EXPECT_TRUE(desktop.window("orb-b")->visible);
    expect_nothing_stored();
}
