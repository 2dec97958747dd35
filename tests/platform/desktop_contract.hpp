#pragma once

// What every desktop promises the core, as one typed suite. A backend's test file
// instantiates it with a harness type that has:
//
//   static constexpr const char* name;  how the instantiation is named
//   Harness();                          a desktop, ready or with a reason to skip
//   std::optional<std::string> skip_reason() const;
//   platform::Desktop& desktop();
//   double scale() const;               the scale factor its windows are expected to have
//   bool eventually(std::function<bool()> done);
//                                       runs the desktop's event loop until `done` holds
//                                       (false when it never does)
//   bool visible(std::string_view label);  bool focused(std::string_view label);
//   bool pages_ready(const std::vector<std::string>& labels);
//                                       true once those windows' pages hear events
//   std::vector<Heard> heard(std::string_view label);
//                                       the events that window's page has received
//   std::vector<std::string> delivered(std::string_view label);
//                                       the other messages handed to that page, as JSON
//   void request_close(std::string_view label);
//                                       the user's close button (or the system's close)
//   void when_pressed(std::function<void(std::string_view hub_id)> pressed);
//                                       what the host does when a bound combination is pressed
//   bool press(const KeyCombination& combination);
//                                       presses the keys as a hand would (false: it cannot)
//   std::optional<std::string> focus_elsewhere();
//                                       another program's window takes the focus; a reason
//                                       when that cannot be arranged here
//   bool focused_elsewhere();           whether that window has the focus
//   static constexpr bool cursor_known_only_over_own_windows;
//                                       optional, true: the cursor may be unknown until the
//                                       pointer has been over one of the desktop's windows
//
// Sizes go in in logical pixels and come out in physical ones; errors are compared by
// kind, never by text, so each backend may word them its own way.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "port/port.hpp"

namespace nimbrel::platform::contract {

struct Heard {
    std::string event;
    std::string payload_json;  // compact, as the page received it
    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << heard.event << " " << heard.payload_json;
}

inline WindowSpec window_spec(std::string label, std::optional<PixelPoint> logical_position = PixelPoint{40, 60},
                              bool visible = true)
{
    WindowSpec made;
    made.label = label;
    made.title = std::move(label);
    made.inner_width = 92;
    made.inner_height = 92;
    made.logical_position = logical_position;
    made.visible = visible;
    return made;
}

inline std::uint32_t physical(double logical, double scale)
{
    return static_cast<std::uint32_t>(std::lround(logical * scale));
}

// Names each instantiation after its harness's `name`, so a failure says which desktop.
struct HarnessName {
    template <typename Harness>
    static std::string GetName(int)
    {
        return Harness::name;
    }
};

template <typename T>
testing::AssertionResult fails_with(const Result<T>& result, ErrorKind kind)
{
    if (result) return testing::AssertionFailure() << "succeeded";
    if (result.kind() != kind)
        return testing::AssertionFailure()
               << "failed as " << kind_name(result.kind()) << " (" << result.error() << "), not as " << kind_name(kind);
    if (result.error().empty()) return testing::AssertionFailure() << "failed without a text";
    return testing::AssertionSuccess();
}

template <typename Harness>
class DesktopContract : public testing::Test {
protected:
    void SetUp() override
    {
        if (auto reason = harness.skip_reason()) GTEST_SKIP() << *reason;
    }
    void TearDown() override
    {
        if (harness.skip_reason()) return;
        for (const auto& label : desktop().window_labels()) EXPECT_TRUE(desktop().close_window(label)) << label;
    }

    Desktop& desktop() { return harness.desktop(); }
    double scale() const { return harness.scale(); }
    bool eventually(const std::function<bool()>& done) { return harness.eventually(done); }
    // Positions and sizes may take a trip through the window system to settle.
    testing::AssertionResult settles_at(std::string_view label, PixelPoint expected)
    {
        std::optional<PixelPoint> last;
        const bool settled = eventually([&] {
            const auto at = desktop().outer_position(label);
            if (at) last = *at;
            return at && *at == expected;
        });
        if (settled) return testing::AssertionSuccess();
        if (!last) return testing::AssertionFailure() << label << " has no position";
        return testing::AssertionFailure()
               << label << " is at " << last->x << "," << last->y << ", not " << expected.x << "," << expected.y;
    }
    testing::AssertionResult settles_to(std::string_view label, PixelSize expected)
    {
        std::optional<PixelSize> last;
        const bool settled = eventually([&] {
            const auto inner = desktop().inner_size(label);
            if (inner) last = *inner;
            return inner && *inner == expected;
        });
        if (settled) return testing::AssertionSuccess();
        if (!last) return testing::AssertionFailure() << label << " has no size";
        return testing::AssertionFailure() << label << " is " << last->width << "x" << last->height << " inside, not "
                                           << expected.width << "x" << expected.height;
    }

    Harness harness;
};

TYPED_TEST_SUITE_P(DesktopContract);

TYPED_TEST_P(DesktopContract, EveryOperationOnAMissingLabelAnswersNotFound)
{
    auto& desktop = this->desktop();
    ASSERT_TRUE(desktop.create_window(window_spec("alpha")));
    const PixelSize alpha_size = *desktop.inner_size("alpha");

    struct Case {
        const char* operation;
        std::function<Result<void>()> call;
    };
    const auto measured = [](auto result) -> Result<void> {
        if (!result) return std::move(result).take_error();
        return success();
    };
    const std::vector<Case> cases = {
        {"show_window", [&] { return desktop.show_window("absent"); }},
        {"hide_window", [&] { return desktop.hide_window("absent"); }},
        {"focus_window", [&] { return desktop.focus_window("absent"); }},
        {"close_window", [&] { return desktop.close_window("absent"); }},
        {"set_always_on_top", [&] { return desktop.set_always_on_top("absent", true); }},
        {"set_outer_position",
         [&] {
             return desktop.set_outer_position("absent", {10, 10});
         }},
        {"set_logical_inner_size", [&] { return desktop.set_logical_inner_size("absent", 100, 100); }},
        {"raise_and_move",
         [&] {
             return desktop.raise_and_move("absent", {10, 10});
         }},
        {"scale_factor", [&] { return measured(desktop.scale_factor("absent")); }},
        {"outer_position", [&] { return measured(desktop.outer_position("absent")); }},
        {"outer_size", [&] { return measured(desktop.outer_size("absent")); }},
        {"inner_size", [&] { return measured(desktop.inner_size("absent")); }},
        {"set_title", [&] { return desktop.set_title("absent", "Absent"); }},
        {"set_input_shape", [&] { return desktop.set_input_shape("absent", InputShape::nothing()); }},
        {"set_drawn_shape", [&] { return desktop.set_drawn_shape("absent", std::nullopt); }},
        {"deliver", [&] { return desktop.deliver("absent", R"({"type":"contract"})"); }},
        {"choose_files",
         [&] {
             std::optional<Result<std::vector<std::string>>> chosen;
             desktop.choose_files("absent", {}, [&](Result<std::vector<std::string>> paths) { chosen = paths; });
             if (!chosen) return Result<void>(error("choose_files did not answer at once"));
             return measured(*chosen);
         }},
        {"choose_save_path",
         [&] {
             std::optional<Result<std::vector<std::string>>> chosen;
             desktop.choose_save_path("absent", {}, [&](Result<std::vector<std::string>> path) { chosen = path; });
             if (!chosen) return Result<void>(error("choose_save_path did not answer at once"));
             return measured(*chosen);
         }},
        // A label that differs only in case or by a prefix is another label.
        {"show_window of ALPHA", [&] { return desktop.show_window("ALPHA"); }},
        {"inner_size of alph", [&] { return measured(desktop.inner_size("alph")); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(fails_with(c.call(), ErrorKind::not_found)) << c.operation;

    desktop.apply_tool_window_style("absent");  // silent by design
    EXPECT_FALSE(desktop.has_window("absent"));
    // None of it reached the window that does exist.
    EXPECT_EQ(desktop.window_labels(), std::vector<std::string>{"alpha"});
    EXPECT_TRUE(this->harness.visible("alpha"));
    EXPECT_EQ(*desktop.inner_size("alpha"), alpha_size);
}

TYPED_TEST_P(DesktopContract, ALabelNamesOneWindowAndIsRequired)
{
    auto& desktop = this->desktop();
    ASSERT_TRUE(desktop.create_window(window_spec("alpha")));
    auto bigger = window_spec("alpha");
    bigger.inner_width = bigger.inner_height = 300;
    EXPECT_TRUE(fails_with(desktop.create_window(bigger), ErrorKind::already_exists));
    EXPECT_TRUE(fails_with(desktop.create_window(window_spec("")), ErrorKind::invalid_argument));
    EXPECT_FALSE(desktop.has_window(""));

    // The refused copies changed nothing: one window, of the first size.
    EXPECT_EQ(desktop.window_labels(), std::vector<std::string>{"alpha"});
    const auto expected = physical(92, this->scale());
    EXPECT_TRUE(this->settles_to("alpha", {expected, expected}));

    // Labels come back in order, and a closed label is free again.
    ASSERT_TRUE(desktop.create_window(window_spec("gamma")));
    ASSERT_TRUE(desktop.create_window(window_spec("beta")));
    EXPECT_EQ(desktop.window_labels(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    ASSERT_TRUE(desktop.close_window("alpha"));
    EXPECT_TRUE(desktop.create_window(bigger));
    EXPECT_TRUE(this->settles_to("alpha", {physical(300, this->scale()), physical(300, this->scale())}));
}

TYPED_TEST_P(DesktopContract, WindowsAreShownHiddenFocusedAndClosed)
{
    auto& desktop = this->desktop();
    auto& h = this->harness;
    ASSERT_TRUE(desktop.create_window(window_spec("alpha", PixelPoint{40, 60}, false)));
    auto focusable = window_spec("beta", PixelPoint{300, 60});
    focusable.take_focus = true;
    ASSERT_TRUE(desktop.create_window(focusable));
    EXPECT_FALSE(h.visible("alpha")) << "made hidden";
    EXPECT_TRUE(this->eventually([&] { return h.visible("beta"); }));

    ASSERT_TRUE(desktop.show_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return h.visible("alpha"); }));
    ASSERT_TRUE(desktop.hide_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return !h.visible("alpha"); }));
    ASSERT_TRUE(desktop.hide_window("alpha")) << "hiding twice is no error";

    // Focus shows a hidden window and takes the focus from the others.
    ASSERT_TRUE(desktop.focus_window("beta"));
    EXPECT_TRUE(this->eventually([&] { return h.focused("beta"); }));
    ASSERT_TRUE(desktop.focus_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return h.visible("alpha") && h.focused("alpha") && !h.focused("beta"); }));
    ASSERT_TRUE(desktop.hide_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return !h.visible("alpha") && !h.focused("alpha"); }));

    // Raising shows a hidden window where it is asked to go, without the focus.
    const PixelPoint corner{200, 150};
    ASSERT_TRUE(desktop.raise_and_move("alpha", corner));
    EXPECT_TRUE(this->eventually([&] { return h.visible("alpha"); }));
    EXPECT_TRUE(this->settles_at("alpha", corner));
    EXPECT_FALSE(h.focused("alpha"));

    // Closing ends the window for good, even one whose own close button only hides it.
    auto hides = window_spec("gamma");
    hides.close_rule = CloseRule::hide;
    ASSERT_TRUE(desktop.create_window(hides));
    for (const char* label : {"alpha", "gamma"}) {
        ASSERT_TRUE(desktop.close_window(label)) << label;
        EXPECT_FALSE(desktop.has_window(label)) << label;
        EXPECT_TRUE(fails_with(desktop.outer_position(label), ErrorKind::not_found)) << label;
        EXPECT_TRUE(fails_with(desktop.close_window(label), ErrorKind::not_found)) << label;
    }
    EXPECT_EQ(desktop.window_labels(), std::vector<std::string>{"beta"});
    EXPECT_TRUE(h.visible("beta"));
}

TYPED_TEST_P(DesktopContract, SizesGoInLogicalAndComeOutPhysical)
{
    auto& desktop = this->desktop();
    const double scale = this->scale();
    // 33 × 1.5 = 49.5: rounding, not truncation, decides where the window lands.
    ASSERT_TRUE(desktop.create_window(window_spec("alpha", PixelPoint{33, 41})));
    ASSERT_TRUE(desktop.create_window(window_spec("beta", PixelPoint{401, 61}, false)));

    for (const char* label : {"alpha", "beta"}) {
        const auto factor = desktop.scale_factor(label);
        ASSERT_TRUE(factor) << label;
        EXPECT_DOUBLE_EQ(*factor, scale) << label;
        EXPECT_TRUE(this->settles_to(label, {physical(92, scale), physical(92, scale)})) << label;
    }
    EXPECT_TRUE(this->settles_at(
        "alpha", {static_cast<std::int32_t>(physical(33, scale)), static_cast<std::int32_t>(physical(41, scale))}));
    EXPECT_TRUE(this->settles_at(
        "beta", {static_cast<std::int32_t>(physical(401, scale)), static_cast<std::int32_t>(physical(61, scale))}))
        << "a hidden window is measured where it will show";

    // Positions are physical both ways, whatever the scale.
    for (const char* label : {"alpha", "beta"}) {
        ASSERT_TRUE(desktop.set_outer_position(label, {301, 203})) << label;
        EXPECT_TRUE(this->settles_at(label, {301, 203})) << label;
        ASSERT_TRUE(desktop.set_logical_inner_size(label, 400, 430)) << label;
        EXPECT_TRUE(this->settles_to(label, {physical(400, scale), physical(430, scale)})) << label;
    }

    // A frameless window is as large outside as inside; the frame only ever adds.
    auto framed = window_spec("gamma", PixelPoint{600, 100});
    framed.decorations = true;
    ASSERT_TRUE(desktop.create_window(framed));
    EXPECT_TRUE(this->eventually([&] { return desktop.inner_size("gamma").ok(); }));
    for (const char* label : {"alpha", "gamma"}) {
        const auto outer = desktop.outer_size(label);
        const auto inner = desktop.inner_size(label);
        ASSERT_TRUE(outer && inner) << label;
        EXPECT_GE(outer->width, inner->width) << label;
        EXPECT_GE(outer->height, inner->height) << label;
    }
    EXPECT_TRUE(this->eventually([&] { return *desktop.outer_size("alpha") == *desktop.inner_size("alpha"); }));

    EXPECT_TRUE(fails_with(desktop.set_logical_inner_size("alpha", 0, 100), ErrorKind::invalid_argument));
    EXPECT_TRUE(fails_with(desktop.set_logical_inner_size("alpha", 100, -5), ErrorKind::invalid_argument));
    EXPECT_TRUE(this->settles_to("alpha", {physical(400, scale), physical(430, scale)}))
        << "a refused size changes nothing";
}

TYPED_TEST_P(DesktopContract, MonitorsLieInTheVirtualScreenAndOneIsPrimary)
{
    auto& desktop = this->desktop();
    const auto monitors = desktop.monitors();
    ASSERT_TRUE(monitors);
    ASSERT_FALSE(monitors->empty());
    std::int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const auto& m : *monitors) {
        EXPECT_GT(m.width, 0u);
        EXPECT_GT(m.height, 0u);
        left = std::min<std::int64_t>(left, m.left);
        top = std::min<std::int64_t>(top, m.top);
        right = std::max<std::int64_t>(right, m.left + static_cast<std::int64_t>(m.width));
        bottom = std::max<std::int64_t>(bottom, m.top + static_cast<std::int64_t>(m.height));
    }
    const VirtualScreen screen = desktop.virtual_screen();
    EXPECT_EQ(screen.left, left);
    EXPECT_EQ(screen.top, top);
    EXPECT_EQ(screen.width, right - left);
    EXPECT_EQ(screen.height, bottom - top);

    const auto primary = desktop.primary_monitor();
    ASSERT_TRUE(primary);
    ASSERT_TRUE(primary->has_value());
    EXPECT_NE(std::find(monitors->begin(), monitors->end(), **primary), monitors->end());

    // One work area for each monitor, within it, in pixels of the same kind.
    const auto areas = desktop.work_areas();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), monitors->size());
    for (std::size_t i = 0; i < areas->size(); ++i) {
        const auto& area = (*areas)[i];
        const auto& m = (*monitors)[i];
        EXPECT_GT(area.width, 0u) << i;
        EXPECT_GT(area.height, 0u) << i;
        EXPECT_TRUE(m.left <= area.left && m.top <= area.top &&
                    area.left + std::int64_t{area.width} <= m.left + std::int64_t{m.width} &&
                    area.top + std::int64_t{area.height} <= m.top + std::int64_t{m.height})
            << "work area " << i << " reaches past its monitor";
    }

    const auto cursor = desktop.cursor_position();
    if constexpr (requires { requires TypeParam::cursor_known_only_over_own_windows; }) {
        // Wayland tells a client where the pointer is only over the client's own surfaces.
        if (!cursor) {
            EXPECT_TRUE(fails_with(cursor, ErrorKind::not_found));
            return;
        }
    }
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(left <= cursor->x && cursor->x < right && top <= cursor->y && cursor->y < bottom)
        << cursor->x << "," << cursor->y;
}

TYPED_TEST_P(DesktopContract, ABroadcastReachesEveryPageOnce)
{
    auto& desktop = this->desktop();
    auto& h = this->harness;
    ASSERT_TRUE(desktop.create_window(window_spec("alpha")));
    ASSERT_TRUE(desktop.create_window(window_spec("beta", PixelPoint{200, 60}, false)));  // hidden pages hear too
    ASSERT_TRUE(desktop.create_window(window_spec("gamma", PixelPoint{400, 60})));
    ASSERT_TRUE(h.pages_ready({"alpha", "beta", "gamma"}));

    ASSERT_TRUE(desktop.broadcast("contract-first", R"({"n":1,"text":"Grüße \"quoted\""})"));
    const std::vector<Heard> first{{"contract-first", R"({"n":1,"text":"Grüße \"quoted\""})"}};
    EXPECT_TRUE(this->eventually(
        [&] { return h.heard("alpha").size() + h.heard("beta").size() + h.heard("gamma").size() >= 3; }));
    for (const char* label : {"alpha", "beta", "gamma"}) EXPECT_EQ(h.heard(label), first) << label;

    // A window closed since hears nothing more; an empty payload arrives as null.
    ASSERT_TRUE(desktop.close_window("gamma"));
    ASSERT_TRUE(desktop.broadcast("contract-second", ""));
    EXPECT_TRUE(this->eventually([&] { return h.heard("alpha").size() == 2 && h.heard("beta").size() == 2; }));
    for (const char* label : {"alpha", "beta"}) {
        const auto heard = h.heard(label);
        ASSERT_EQ(heard.size(), 2u) << label;
        EXPECT_EQ(heard[1], (Heard{"contract-second", "null"})) << label;
    }
    for (const auto& heard : h.heard("gamma")) EXPECT_NE(heard.event, "contract-second");

    // With no window at all a broadcast is no error.
    for (const auto& label : desktop.window_labels()) ASSERT_TRUE(desktop.close_window(label));
    EXPECT_TRUE(desktop.broadcast("contract-third", "1"));
}

// What a page is sent before it can hear is kept, in order, and handed to it once it
// can; a window closed before then takes its messages with it.
TYPED_TEST_P(DesktopContract, MessagesBeforeAPageIsReadyAreKeptAndDelivered)
{
    auto& desktop = this->desktop();
    auto& h = this->harness;
    const std::vector<std::string> direct = {R"({"type":"contract","n":1})", R"({"type":"contract","n":2,"text":"ü"})"};
    ASSERT_TRUE(desktop.create_window(window_spec("alpha")));
    ASSERT_TRUE(desktop.create_window(window_spec("beta", PixelPoint{200, 60}, false)));
    ASSERT_TRUE(desktop.deliver("alpha", direct[0]));
    ASSERT_TRUE(desktop.broadcast("contract-early", R"({"n":1})"));
    ASSERT_TRUE(desktop.deliver("alpha", direct[1]));
    ASSERT_TRUE(desktop.broadcast("contract-early", R"({"n":2})"));
    ASSERT_TRUE(desktop.create_window(window_spec("gamma", PixelPoint{400, 60})));
    ASSERT_TRUE(desktop.deliver("gamma", direct[0]));
    ASSERT_TRUE(desktop.close_window("gamma"));
    ASSERT_TRUE(h.pages_ready({"alpha", "beta"}));

    const std::vector<Heard> early{{"contract-early", R"({"n":1})"}, {"contract-early", R"({"n":2})"}};
    EXPECT_TRUE(this->eventually([&] { return h.heard("alpha").size() == 2 && h.heard("beta").size() == 2; }));
    EXPECT_EQ(h.heard("alpha"), early);
    EXPECT_EQ(h.heard("beta"), early) << "a hidden window's page hears too";
    EXPECT_TRUE(this->eventually([&] { return h.delivered("alpha").size() == 2; }));
    const auto delivered = h.delivered("alpha");
    ASSERT_EQ(delivered.size(), 2u);
    for (std::size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(delivered[i]), nlohmann::json::parse(direct[i])) << i;
    EXPECT_TRUE(h.delivered("beta").empty());

    // A ready page hears at once, and nothing twice.
    ASSERT_TRUE(desktop.deliver("beta", direct[1]));
    EXPECT_TRUE(this->eventually([&] { return h.delivered("beta").size() == 1; }));
    EXPECT_EQ(h.delivered("alpha").size(), 2u);
    EXPECT_EQ(h.heard("alpha"), early);
    // The label of the window closed early names a new window, whose page hears only its own.
    ASSERT_TRUE(desktop.create_window(window_spec("gamma", PixelPoint{400, 60})));
    ASSERT_TRUE(h.pages_ready({"gamma"}));
    ASSERT_TRUE(desktop.broadcast("contract-late", "3"));
    EXPECT_TRUE(this->eventually([&] { return h.heard("gamma").size() == 1; }));
    EXPECT_EQ(h.heard("gamma"), (std::vector<Heard>{{"contract-late", "3"}}));
    EXPECT_TRUE(h.delivered("gamma").empty());
}

// Work handed over from any thread runs on the windows' thread, in the order it falls due.
TYPED_TEST_P(DesktopContract, WorkFromAnotherThreadRunsOnTheWindowsThreadInTimeOrder)
{
    auto& desktop = this->desktop();
    const auto windows_thread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> ran;
    bool elsewhere = false;
    const auto task = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
            elsewhere = elsewhere || std::this_thread::get_id() != windows_thread;
        };
    };
    std::thread other([&] {
        desktop.call_later(std::chrono::milliseconds(120), task("late"));
        desktop.call_later(std::chrono::milliseconds(0), task("now"));
        desktop.call_later(std::chrono::milliseconds(40), task("soon"));
    });
    other.join();
    EXPECT_TRUE(this->eventually([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 3;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "soon", "late"}));
    EXPECT_FALSE(elsewhere) << "a task ran on another thread";
}

// The user's close button ends a window, unless the window was made to hide instead;
// either way the table answers for it as it now is.
TYPED_TEST_P(DesktopContract, ACloseRequestHidesOnlyWhereAsked)
{
    auto& desktop = this->desktop();
    auto& h = this->harness;
    auto hides = window_spec("alpha");
    hides.decorations = true;
    hides.close_rule = CloseRule::hide;
    auto ends = window_spec("beta", PixelPoint{300, 60});
    ends.decorations = true;
    ASSERT_TRUE(desktop.create_window(hides));
    ASSERT_TRUE(desktop.create_window(ends));
    ASSERT_TRUE(this->eventually([&] { return h.visible("alpha") && h.visible("beta"); }));

    h.request_close("alpha");
    h.request_close("beta");
    EXPECT_TRUE(this->eventually([&] { return !desktop.has_window("beta"); })) << "not closed";
    EXPECT_TRUE(this->eventually([&] { return !h.visible("alpha"); })) << "not hidden";
    EXPECT_TRUE(desktop.has_window("alpha"));
    EXPECT_EQ(desktop.window_labels(), std::vector<std::string>{"alpha"});
    EXPECT_TRUE(fails_with(desktop.show_window("beta"), ErrorKind::not_found));

    // The hidden one comes back as it was; the closed one's label is free again.
    ASSERT_TRUE(desktop.show_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return h.visible("alpha"); }));
    EXPECT_TRUE(desktop.create_window(ends));
    EXPECT_EQ(desktop.window_labels(), (std::vector<std::string>{"alpha", "beta"}));
}

// A window that hands the focus back, focused for a key combination over another
// program, gives that program the focus again once it is hidden. Last: a desktop may
// need a window manager for it, which the other cases run without.
TYPED_TEST_P(DesktopContract, AWindowFocusedForAKeyHandsTheFocusBackWhenHidden)
{
    auto& desktop = this->desktop();
    auto& h = this->harness;
    if (auto reason = h.focus_elsewhere()) GTEST_SKIP() << *reason;
    ASSERT_TRUE(this->eventually([&] { return h.focused_elsewhere(); }));
    auto returning = window_spec("alpha", PixelPoint{400, 100}, false);
    returning.focus_return = FocusReturn::after_key_press;
    ASSERT_TRUE(desktop.create_window(returning));

    std::vector<std::string> pressed;
    h.when_pressed([&](std::string_view hub_id) {
        pressed.emplace_back(hub_id);
        EXPECT_TRUE(desktop.focus_window("alpha"));
    });
    // Not a function key: with Ctrl+Alt those switch consoles on X servers.
    const KeyCombination combination{.ctrl = true, .alt = true, .key = "K"};
    const std::vector<KeyBinding> bindings = {{"hub-a", combination, "Alpha"}};
    const auto bound = desktop.bind_shortcuts(bindings);
    ASSERT_EQ(bound.size(), 1u);
    ASSERT_TRUE(bound[0]) << bound[0].error();
    ASSERT_TRUE(h.press(combination));
    ASSERT_TRUE(this->eventually([&] { return h.focused("alpha"); }));
    EXPECT_EQ(pressed, std::vector<std::string>{"hub-a"});
    EXPECT_FALSE(h.focused_elsewhere());

    ASSERT_TRUE(desktop.hide_window("alpha"));
    EXPECT_TRUE(this->eventually([&] { return h.focused_elsewhere(); })) << "the focus was not handed back";
    EXPECT_FALSE(h.focused("alpha"));
    desktop.bind_shortcuts({});
}

REGISTER_TYPED_TEST_SUITE_P(DesktopContract, EveryOperationOnAMissingLabelAnswersNotFound,
                            ALabelNamesOneWindowAndIsRequired, WindowsAreShownHiddenFocusedAndClosed,
                            SizesGoInLogicalAndComeOutPhysical, MonitorsLieInTheVirtualScreenAndOneIsPrimary,
                            ABroadcastReachesEveryPageOnce, MessagesBeforeAPageIsReadyAreKeptAndDelivered,
                            WorkFromAnotherThreadRunsOnTheWindowsThreadInTimeOrder, ACloseRequestHidesOnlyWhereAsked,
                            AWindowFocusedForAKeyHandsTheFocusBackWhenHidden);

}  // namespace nimbrel::platform::contract
