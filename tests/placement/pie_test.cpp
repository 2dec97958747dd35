/*
 * Checks how the pie window opens over an orb, what its page is told, and when an opening is
 * refused or closed again. Tests put an orb on a fake desktop, call open_pie, then read the
 * window's state, the log of calls and the last broadcast, whose JSON is the session. State
 * carries over between calls: the window is reused, the last session outlives a close, and a drop
 * from the pie can turn the next opening away. The order of calls within a test therefore matters.
 */
#include <algorithm>
#include <iterator>
#include "bridge/commands.hpp"
#include "placement/orb_drag.hpp"
#include "placement/pie_window.hpp"

#include "testing/core_fixture.hpp"

using namespace nimbrel;
using placement::PieMode;
using platform::PixelPoint;

namespace {

// Starts with hubs "a" and "b" in the configuration; an orb window exists only once a test asks
// for it.
class Pie : public nimbrel::testing::CoreFixture {
protected:
    void SetUp() override { set_hubs({hub("a"), hub("b", 0.25, 0.25)}); }

    // Puts the orb of hub "a" at a corner, as a drag would have left it.
    void orb_at(PixelPoint corner, const char* id = "a")
    {
        // ensure_orb_window places the orb by its hub's fractions and the move below overrides
        // that, so the fractions of hub(id) don't matter here. A failed ASSERT leaves only this
        // helper, not the test that called it.
        if (!desktop.has_window(std::string("orb-") + id)) {
            ASSERT_TRUE(placement::ensure_orb_window(app, hub(id)));
        }
        ASSERT_TRUE(desktop.raise_and_move(std::string("orb-") + id, corner));
    }

    // Reads the newest broadcast, so call it only after an opening that succeeded: back() on an
    // empty list is undefined.
    config::Json session() const { return config::read_json(desktop.broadcasts.back().payload_json).value(); }
};

}  // namespace

TEST_F(Pie, OpensOverTheOrbInsideItsMonitor)
{
    // Positions are physical pixels, centres logical ones within the pie. At scale 1 the orb is 92
    // wide, so the corner (914, 494) means a centre of (960, 540). The pie's corner lies 200 left
    // and 190 up of it, at (760, 350), and is held on the monitor: at most 1920 - 400 = 1520 and
    // 1080 - 430 = 650. The expected ring centres fit the orb's place in the pie held to 180..220
    // across and 180..185 down, hence 185 and not 190 in the first case.
    const struct {
        const char* what;
        double scale;
        PixelPoint orb;
        PixelPoint pie;
        double centre_x, centre_y;
    } cases[] = {
        {"orb away from the edges", 1.0, {914, 494}, {760, 350}, 200, 185},
        {"orb at the top-left corner", 1.0, {0, 0}, {0, 0}, 180, 180},
        {"orb at the bottom-right corner", 1.0, {1828, 988}, {1520, 650}, 220, 185},
        {"scale 1.5", 1.5, {891, 471}, {660, 255}, 200, 185},
    };
    for (const auto& c : cases) {
        set_monitors({{{0, 0, 1920, 1080}, c.scale}});
        if (desktop.has_window("orb-a")) {
            ASSERT_TRUE(desktop.close_window("orb-a"));  // made anew at this scale
        }
        orb_at(c.orb);
        ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use)) << c.what;
        const auto* pie = desktop.window("pie");
        EXPECT_EQ(pie->position, c.pie) << c.what;
        // The window is measured in physical pixels, 600 by 645 at scale 1.5, while the session
        // below stays at 400 by 430.
        EXPECT_EQ(pie->size, (platform::PixelSize{static_cast<std::uint32_t>(400 * c.scale),
                                                  static_cast<std::uint32_t>(430 * c.scale)}))
            << c.what;
        const auto s = session();
        EXPECT_EQ(s["centerX"].get<double>(), c.centre_x) << c.what;
        EXPECT_EQ(s["centerY"].get<double>(), c.centre_y) << c.what;
        EXPECT_EQ(s["width"].get<double>(), 400.0) << c.what;
        EXPECT_EQ(s["height"].get<double>(), 430.0) << c.what;
    }
}

// Two monitors of different scales, where a window moved from one to the other is
// resized for it as Windows does: an orb made on the primary and placed on the other
// has that monitor's size with its centre at the hub's place, so a drag that ends where
// it stands saves the same fractions; the pie over it is sized and placed for that
// monitor before it shows.
TEST_F(Pie, OnAMonitorOfAnotherScaleTheOrbKeepsItsCentreAndThePieIsPlacedForIt)
{
    desktop.set_scale_change(platform::FakeDesktop::ScaleChange::resizes);
    // The hub's place is 1920 + 1440 = 3360 across and 810 down; the orb is 92 × 1.5 = 138 there,
    // so its corner is 69 less each way.
    set_monitors({{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 2880, 1620}, 1.5}});
    const auto far = hub("c", 0.5, 0.5, 1);
    set_hubs({far});
    ASSERT_TRUE(placement::ensure_orb_window(app, far));
    const auto* orb = desktop.window("orb-c");
    EXPECT_EQ(desktop.rescaled, std::vector<std::string>{"orb-c"});
    EXPECT_EQ(orb->size, (platform::PixelSize{138, 138}));
    EXPECT_EQ(orb->position, (PixelPoint{1920 + 1440 - 69, 810 - 69})) << "centred on the hub's place";
    ASSERT_TRUE(placement::finish_orb_drag(app, "c"));
    const auto stored = state.snapshot_config().hubs[0];
    EXPECT_EQ(stored.monitor, 1u);
    // Exact, since (3360 - 1920) / 2880 is a half. An orb placed with its old half-size of 46
    // would have its centre 23 pixels off and store another fraction.
    EXPECT_EQ(stored.x, 0.5) << "the drift a drag would save";
    EXPECT_EQ(stored.y, 0.5);

    ASSERT_TRUE(placement::open_pie(app, "c", PieMode::use));
    const auto* pie = desktop.window("pie");
    EXPECT_EQ(pie->size, (platform::PixelSize{600, 645}));
    // The orb's centre 200 by 190 of the pie's logical pixels from its corner.
    EXPECT_EQ(pie->position, (PixelPoint{3360 - 300, 810 - 285}));
    const auto s = session();
    EXPECT_EQ(s["centerX"].get<double>(), 200.0);
    EXPECT_EQ(s["width"].get<double>(), 400.0);
    EXPECT_EQ(s["height"].get<double>(), 430.0);
}

// A pie placed into a panel would be pushed aside by the desktop, its ring off the orb:
// it stays within what the desktop leaves to windows, and its ring is drawn where the orb
// then is.
TEST_F(Pie, StaysWithinTheWorkAreaOfItsMonitor)
{
    const platform::MonitorBounds monitor{0, 0, 1280, 800};
    // With the orb's centre at y 200 the pie wants its top at 10. The bar pushes it to 27, leaving
    // the orb 173 below the pie's top, and the ring's centre stops at 180. Over the bottom panel
    // the orb's centre is at 700, so the wanted top of 510 is cut to 760 - 430 = 330. Work areas
    // that can't be read count as no panel.
    const struct {
        const char* what;
        std::optional<platform::MonitorBounds> work_area;
        PixelPoint orb;
        PixelPoint pie;
        double centre_y;
        bool areas_unreadable = false;
    } cases[] = {
        {"no panel", std::nullopt, {1003, 154}, {849, 10}, 185},
        {"a top bar", platform::MonitorBounds{0, 27, 1280, 773}, {1003, 154}, {849, 27}, 180},
        {"a bottom panel", platform::MonitorBounds{0, 0, 1280, 760}, {594, 654}, {440, 330}, 185},
        {"a top bar, unreadable", platform::MonitorBounds{0, 27, 1280, 773}, {1003, 154}, {849, 10}, 185, true},
    };
    for (const auto& c : cases) {
        set_monitors({{monitor, 1.0, c.work_area}});
        // Nothing in the loop takes the failure back, so the case that sets it has to stay last.
        if (c.areas_unreadable) desktop.fail("work_areas");
        orb_at(c.orb);
        ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use)) << c.what;
        EXPECT_EQ(desktop.window("pie")->position, c.pie) << c.what;
        EXPECT_EQ(session()["centerY"].get<double>(), c.centre_y) << c.what;
        EXPECT_EQ(session()["centerX"].get<double>(), 200.0) << c.what;
    }
}

TEST_F(Pie, TheSessionHasItsKeysInOrder)
{
    orb_at({914, 494});
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    EXPECT_EQ(desktop.broadcasts.back().event, "pie-session");
    // Compares the written text, which pins the order of keys, the form 200.0 for whole numbers
    // and the explicit null of screenshot.
    EXPECT_EQ(desktop.broadcasts.back().payload_json,
              R"({"hub":{"id":"a","name":"Hub a","x":0.5,"y":0.5,"monitor":0,"items":[]},"edit":false,)"
              R"("dwellMs":250,"accent":"#7EB8D4","screenshot":null,"centerX":200.0,"centerY":185.0,)"
              R"("width":400.0,"height":430.0})");
    // A page that asks for the session gets the same text as one that heard the broadcast.
    EXPECT_EQ(config::write_json(placement::get_pie_session(app), config::Layout::compact),
              desktop.broadcasts.back().payload_json);
}

TEST_F(Pie, WindowWorkComesInOrderAndFocusOnlyWhenEditing)
{
    orb_at({914, 494});
    desktop.calls.clear();
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    // The window is hidden, styled, moved and sized before it is shown. The size comes after the
    // move because a move to a monitor of another scale can resize the window. Comparing the whole
    // list also proves that use mode asks for no focus.
    const std::vector<std::string> expected{
        "create_window pie",     "hide_window pie",        "apply_tool_window_style pie",
        "set_always_on_top pie", "set_outer_position pie", "set_logical_inner_size pie",
        "show_window pie"};
    EXPECT_EQ(desktop.calls, expected);
    EXPECT_FALSE(desktop.window("pie")->focused);
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::edit));
    EXPECT_EQ(desktop.calls.back(), "focus_window pie");
    EXPECT_TRUE(desktop.window("pie")->focused);
}

TEST_F(Pie, AFingerAPenOrTheKeysTakeTheFocusAndTheSessionSaysWhich)
{
    orb_at({914, 494});
    // The pointer stands last: the session before it carries "keyboard", so an openedBy left over
    // from an earlier opening would be caught. A null written also means that no focus is
    // expected.
    const struct {
        state::OpenedBy by;
        const char* written;  // nullptr: the key is left out
    } cases[] = {
        {state::OpenedBy::touch, "touch"},
        {state::OpenedBy::pen, "pen"},
        {state::OpenedBy::keyboard, "keyboard"},
        {state::OpenedBy::pointer, nullptr},
    };
    for (const auto& c : cases) {
        // Without this, a focus_window from the case before would count for this one.
        desktop.calls.clear();
        ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use, c.by));
        const bool focused =
            std::find(desktop.calls.begin(), desktop.calls.end(), "focus_window pie") != desktop.calls.end();
        EXPECT_EQ(focused, c.written != nullptr) << (c.written ? c.written : "pointer");
        const auto s = session();
        if (c.written) {
            EXPECT_EQ(s["openedBy"], c.written);
            EXPECT_EQ(s.items().begin().key(), "hub") << "the old keys keep their order";
            EXPECT_EQ(std::prev(s.end()).key(), "openedBy");
        } else {
            EXPECT_FALSE(s.contains("openedBy"));
        }
        EXPECT_EQ(placement::get_pie_session(app), s);
    }
}

TEST_F(Pie, UnknownHubsAndMissingOrbs)
{
    // The hub is looked up before any window work, so an unknown id doesn't even create the pie.
    EXPECT_EQ(placement::open_pie(app, "zzz", PieMode::use).error(), "Unknown hub zzz");
    EXPECT_FALSE(desktop.has_window("pie")) << "nothing shown or moved";

    // A known hub without an orb window still opens: the pie stands at the origin with its ring at
    // 200 by 185.
    ASSERT_TRUE(placement::open_pie(app, "b", PieMode::use));  // no orb window for "b"
    EXPECT_EQ(desktop.window("pie")->position, (PixelPoint{0, 0}));
    EXPECT_EQ(session()["centerX"].get<double>(), 200.0);
    EXPECT_EQ(session()["centerY"].get<double>(), 185.0);
}

TEST_F(Pie, MovesBetweenOrbsAndKeepsTheLastSessionWhenClosed)
{
    EXPECT_TRUE(placement::get_pie_session(app).is_null());
    placement::close_pie(app);  // before the window exists
    orb_at({914, 494});
    orb_at({100, 100}, "b");
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    ASSERT_TRUE(placement::open_pie(app, "b", PieMode::use));
    EXPECT_EQ(desktop.broadcasts.size(), 2u);
    // The orb of "b" has its centre at (146, 146), so the pie would start at (-54, -44) and is
    // held to the monitor's corner.
    EXPECT_EQ(desktop.window("pie")->position, (PixelPoint{0, 0}));
    placement::close_pie(app);
    EXPECT_FALSE(desktop.window("pie")->visible);
    EXPECT_EQ(placement::get_pie_session(app)["hub"]["id"], "b");
}

TEST_F(Pie, FailuresAfterShowingKeepTheLastSession)
{
    orb_at({914, 494});
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    desktop.fail("inner_size");
    // The failed opening leaves the stored session alone, so the answer below still names "a".
    EXPECT_EQ(placement::open_pie(app, "b", PieMode::use).error(), "inner_size failed");
    EXPECT_EQ(placement::get_pie_session(app)["hub"]["id"], "a");

    // Shares the state, so hub "a" is known, but brings a desktop without a pie: the fixture's own
    // already has one and would not need create_window again.
    platform::FakeDesktop broken;
    broken.fail("create_window");
    state::App bare{state, broken, services};
    EXPECT_EQ(placement::open_pie(bare, "a", PieMode::use).error(), "create_window failed");
}

TEST_F(Pie, ShowsWhatItsPageDrawsAndCatchesThePointerThereAndWithinReach)
{
    using platform::InputShape;
    orb_at({914, 494});
    desktop.set_cursor({960, 540});  // resting on the orb
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    // Held through the calls below, which change this same window; a later opening doesn't make
    // another.
    const auto* pie = desktop.window("pie");
    EXPECT_EQ(pie->drawn_shape, InputShape::disc(200, 185, 178)) << "the ring, until the page says more";
    EXPECT_EQ(pie->input_shape.discs.back(), (platform::ShapeDisc{200, 185, 196})) << "view mode: within reach";

    InputShape drawn = InputShape::disc(200, 185, 178);
    drawn.rects.push_back({120, 380, 160, 30});  // a notice below the ring
    ASSERT_TRUE(placement::set_pie_shape(app, drawn));
    EXPECT_EQ(pie->drawn_shape, drawn);
    EXPECT_EQ(pie->input_shape.rects, drawn.rects);
    // The page's ring of 178 and the reach of 196 that use mode adds to the input shape alone.
    EXPECT_EQ(pie->input_shape.discs.size(), 2u);

    // The editor catches the pointer only where it draws: its corners let clicks through.
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::edit));
    // An opening starts from the bare ring again: the notice set before it is gone, and the editor
    // gets no reach disc.
    EXPECT_EQ(pie->input_shape, InputShape::disc(200, 185, 178));
    drawn.rects.push_back({210, 200, 172, 130});  // an entry's menu
    ASSERT_TRUE(placement::set_pie_shape(app, drawn));
    EXPECT_EQ(pie->input_shape, drawn);
    ASSERT_TRUE(placement::set_pie_shape(app, InputShape::nothing()));
    EXPECT_EQ(pie->drawn_shape, InputShape::nothing()) << "an orb dragged from the centre: nothing shows";
}

TEST_F(Pie, AShapeIsReadStrictly)
{
    orb_at({914, 494});
    ASSERT_TRUE(placement::open_pie(app, "a", PieMode::use));
    const auto call = [&](const char* args) { return nimbrel::testing::run_command(app, "set_pie_shape", args); };
    EXPECT_TRUE(call(R"({"discs":[{"x":200,"y":185,"r":178}],"rects":[]})").ok);
    std::string many = R"({"discs":[)";
    // Each disc is well formed, so it is the count of 17 that gets this list refused.
    for (int i = 0; i < 17; ++i) many += std::string(i ? "," : "") + R"({"x":1,"y":1,"r":1})";
    many += R"(],"rects":[]})";
    // A missing radius, a negative one, a width given as text, an object for a list and a missing
    // list: none is filled in or converted. The array points into many, which must not change from
    // here on.
    const char* refused[] = {
        R"({"discs":[{"x":1,"y":1}],"rects":[]})",
        R"({"discs":[{"x":1,"y":1,"r":-1}],"rects":[]})",
        R"({"discs":[],"rects":[{"x":1,"y":1,"width":"9","height":9}]})",
        R"({"discs":{},"rects":[]})",
        R"({"discs":[]})",
        many.c_str(),
    };
    // A copy, because through the pointer the window would be compared with itself.
    const auto before = *desktop.window("pie");
    for (const char* args : refused) {
        const auto answer = call(args);
        EXPECT_FALSE(answer.ok) << args;
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the rest of the text free.
        EXPECT_EQ(answer.text.rfind("invalid args `", 0), 0u) << answer.text;
    }
    EXPECT_EQ(desktop.window("pie")->input_shape, before.input_shape) << "a refused shape changes nothing";
}

TEST_F(Pie, AnOrbDroppedUnderThePointerWaitsForThePointerToMove)
{
    orb_at({914, 494});
    desktop.set_cursor({600, 400});
    ASSERT_TRUE(placement::drag_orb(app, "a"));
    // The orb was dropped with the cursor at (600, 400). Until that quiet ends, the pointer can't
    // open the pie of this orb in use mode.
    ASSERT_TRUE(placement::finish_orb_drag(app, "a", placement::DraggedFrom::pie));
    EXPECT_FALSE(placement::open_pie(app, "a", PieMode::use)) << "the pointer's enter as the orb lands is no rest";
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::edit)) << "a right-click still opens the editor";
    // The cursor hasn't moved; it is the editor's opening above that ended the quiet.
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::use)) << "the pointer left and came back to the same pixel";

    // The orb's own page keeps the quiet after a drag of the orb itself.
    ASSERT_TRUE(placement::finish_orb_drag(app, "a", placement::DraggedFrom::orb));
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::use));

    ASSERT_TRUE(placement::finish_orb_drag(app, "a", placement::DraggedFrom::pie));
    desktop.set_cursor({601, 400});
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::use)) << "the pointer moved";
    ASSERT_TRUE(placement::finish_orb_drag(app, "a", placement::DraggedFrom::pie));
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::use, state::OpenedBy::keyboard)) << "keys are no rest";
    EXPECT_TRUE(placement::open_pie(app, "b", PieMode::use)) << "another orb's rest, which ends the quiet";
    // Back on the pixel of the first drop, which no longer holds the orb quiet.
    desktop.set_cursor({600, 400});
    EXPECT_TRUE(placement::open_pie(app, "a", PieMode::use));
}

TEST_F(Pie, APieThePointerLeftBeforeItsPageDrewClosesAtTheFirstDrawing)
{
    using state::OpenedBy;
    orb_at({914, 494});  // the ring's centre lands at (960, 535)
    const auto ring = platform::InputShape::disc(200, 185, 178);
    // The pie's top at 350 plus 185 gives the ring's centre y of 535. With a reach of 196, a
    // cursor 195 to the right keeps the pie open and one 197 away closes it. Only a pie opened by
    // the pointer in use mode is judged so.
    const struct {
        const char* what;
        PixelPoint cursor;
        PieMode mode;
        OpenedBy opened_by;
        bool stays;
    } cases[] = {
        {"the pointer rests on the orb", {960, 540}, PieMode::use, OpenedBy::pointer, true},
        {"the pointer within reach", {960 + 195, 535}, PieMode::use, OpenedBy::pointer, true},
        {"the pointer gone beyond reach", {960 + 197, 535}, PieMode::use, OpenedBy::pointer, false},
        {"the editor, which the pointer never closes", {1500, 900}, PieMode::edit, OpenedBy::pointer, true},
        {"opened by the keys", {1500, 900}, PieMode::use, OpenedBy::keyboard, true},
        {"opened by a finger", {1500, 900}, PieMode::use, OpenedBy::touch, true},
    };
    for (const auto& c : cases) {
        desktop.set_cursor(c.cursor);
        // Each opening waits anew for its first drawing, even when the pie is still visible from
        // the case before.
        ASSERT_TRUE(placement::open_pie(app, "a", c.mode, c.opened_by)) << c.what;
        ASSERT_TRUE(placement::set_pie_shape(app, ring)) << c.what;
        EXPECT_EQ(desktop.window("pie")->visible, c.stays) << c.what;
        if (!c.stays) continue;
        // From its first drawing on, the page follows the pointer itself.
        desktop.set_cursor({1500, 900});
        ASSERT_TRUE(placement::set_pie_shape(app, ring)) << c.what;
        EXPECT_TRUE(desktop.window("pie")->visible) << c.what;
    }
}
