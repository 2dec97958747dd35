// What the Win32 desktop does with Windows itself: styles, placement and regions read
// back from the windows, the page's messages both ways, the tray, hot keys, the file
// dialog, and the core's orb placement on this desktop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "bridge/injected_script.hpp"
#include "bridge/page_messages.hpp"
#include "config/key_combination.hpp"
#include "placement/orb_windows.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/desktop/single_instance.hpp"
#include "state/app.hpp"
#include "support/utf8.hpp"
#include "win32/desktop_harness.hpp"

namespace nimbrel::platform::win32::testing {
namespace {

// A combination as the core hands it to the desktop.
KeyCombination keys(std::string_view text)
{
    // A text the parser rejects is recorded as a test failure, and the empty combination returned
    // then avoids reading a missing value.
    auto combination = config::parse_key_combination(text);
    EXPECT_TRUE(combination) << text;
    return combination ? *combination : KeyCombination{};
}

class RecordingHost final : public HostEvents {
public:
    std::string on_page_message(const PageMessage& message) override
    {
        messages.push_back({std::string(message.label), std::string(message.document_uri), message.top_frame,
                            std::string(message.text)});
        return R"({"answer":")" + std::string(message.label) + "\"}";
    }
    void on_file_drop(std::string_view label, const FileDrop& drop) override
    {
        drops.push_back({std::string(label), drop});
    }
    std::string page_script(std::string_view label, std::string_view channel, const PageFacts& facts) const override
    {
        return bridge::injected_script(label, channel, facts);
    }
    std::string event_message(std::string_view name, std::string_view payload_json) const override
    {
        return bridge::event_message(name, payload_json);
    }
    void on_tray_item(std::string_view id) override { tray_items.emplace_back(id); }
    void on_tray_secondary_activation() override { ++secondary; }
    void on_second_start() override { ++second_starts; }
    void on_quit_request() override {}
    void on_close_requested(std::string_view label) override { close_requests.emplace_back(label); }
    void on_monitors_changed() override { ++monitor_changes; }
    void on_shortcut_route_changed() override {}
    int monitor_changes = 0;  // how often the desktop said the monitors changed
    void on_shortcut_pressed(std::string_view hub_id) override
    {
        shortcuts.emplace_back(hub_id);
        if (when_pressed) when_pressed();
    }
    std::function<void()> when_pressed;
    Result<std::string> hub_asked_by_later_start(std::string_view name_or_id) const override
    {
        if (name_or_id == "gone") return error(ErrorKind::not_found, "no such hub");
        return "id-of-" + std::string(name_or_id);
    }

    struct Message {
        std::string label, document;
        bool top_frame;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<std::pair<std::string, FileDrop>> drops;
    std::vector<std::string> tray_items, shortcuts, close_requests;
    int secondary = 0, second_starts = 0;
};

// Each test gets its own desktop, fake views and recording host. Nothing moves between them until
// a test pumps the loop, makes the pending views or sends a window message directly.
class Win32DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { desktop.set_events(host); }
    bool eventually(const std::function<bool()>& done) { return pump_until(desktop, views, done); }
    HWND handle(std::string_view label) { return desktop.window_handle(label); }
    RECT window_rect(std::string_view label)
    {
        RECT rect{};
        ::GetWindowRect(handle(label), &rect);
        return rect;
    }
    // Without a scale in the environment the tests compute with 1.0, so they can still run outside
    // the scripted runs.
    double scale() const { return run_scale() > 0 ? run_scale() : 1.0; }

    FakePageViews views;
    Win32Desktop desktop{views, L"Nimbrel.Test." + std::to_wstring(::GetCurrentProcessId())};
    RecordingHost host;
};

WindowSpec orb_like(std::string label, PixelPoint at = {100, 100})
{
    WindowSpec made = contract::window_spec(std::move(label), at);
    made.transparent = true;
    made.file_drops = true;
    // Centre (46, 46) and radius 46 make a disc 92 units across, in units before scaling; at scale
    // 1.5 it spans 138 pixels.
    made.input_shape = InputShape::disc(46, 46, 46);
    return made;
}

TEST_F(Win32DesktopTest, ToolStyleAndRaisingKeepTheWindowInactiveWhereItWasPut)
{
    ASSERT_TRUE(desktop.create_window(orb_like("orb-a")));
    ASSERT_TRUE(desktop.create_window(orb_like("orb-b", {300, 100})));
    views.make_pending();
    HWND a = handle("orb-a");
    const LONG_PTR before = ::GetWindowLongPtrW(a, GWL_EXSTYLE);
    desktop.apply_tool_window_style("orb-a");
    const LONG_PTR after = ::GetWindowLongPtrW(a, GWL_EXSTYLE);
    EXPECT_EQ(after & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    EXPECT_EQ(after & ~(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), before & ~(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE))
        << "no other bit changes";
    EXPECT_EQ(::GetWindowLongPtrW(a, GWL_STYLE) & WS_CAPTION, 0) << "an undecorated window has no frame";

    // Hidden, then raised: shown at the top of the normal band, same size, not active.
    ASSERT_TRUE(desktop.hide_window("orb-a"));
    const RECT size_before = window_rect("orb-a");
    ASSERT_TRUE(desktop.raise_and_move("orb-a", {517, 263}));
    const RECT moved = window_rect("orb-a");
    EXPECT_TRUE(::IsWindowVisible(a));
    EXPECT_EQ(moved.left, 517);
    EXPECT_EQ(moved.top, 263);
    EXPECT_EQ(moved.right - moved.left, size_before.right - size_before.left);
    EXPECT_EQ(moved.bottom - moved.top, size_before.bottom - size_before.top);
    EXPECT_NE(::GetForegroundWindow(), a);
    EXPECT_EQ(::GetWindowLongPtrW(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "the normal band, not the topmost one";
    // Above the other orb now: the first window of the process's own in z-order.
    HWND above = ::GetWindow(handle("orb-b"), GW_HWNDPREV);
    while (above && above != a) above = ::GetWindow(above, GW_HWNDPREV);
    EXPECT_EQ(above, a);

    ASSERT_TRUE(desktop.set_always_on_top("orb-b", true));
    EXPECT_NE(::GetWindowLongPtrW(handle("orb-b"), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ASSERT_TRUE(desktop.set_always_on_top("orb-b", false));
    EXPECT_EQ(::GetWindowLongPtrW(handle("orb-b"), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(Win32DesktopTest, MonitorsAreTheDisplayWineWasGivenAndThePrimaryHoldsTheOrigin)
{
    // wine-display-run.sh starts Xvfb at this size.
    const auto monitors = desktop.monitors();
    ASSERT_TRUE(monitors);
    ASSERT_EQ(monitors->size(), 1u);
    EXPECT_EQ((*monitors)[0], (MonitorBounds{0, 0, 1600, 1000}));
    const auto primary = desktop.primary_monitor();
    // Two layers are checked: that the query succeeded, and that it found a primary monitor. The
    // double dereference below relies on both.
    ASSERT_TRUE(primary && primary->has_value());
    EXPECT_EQ(**primary, (*monitors)[0]);
    const VirtualScreen screen = desktop.virtual_screen();
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.width, 1600);
    EXPECT_EQ(screen.height, 1000);

    ASSERT_TRUE(::SetCursorPos(1234, 567));
    // Polled, so a cursor position that shows up a little late still passes.
    EXPECT_TRUE(eventually([&] {
        const auto at = desktop.cursor_position();
        return at && *at == PixelPoint{1234, 567};
    }));
}

TEST_F(Win32DesktopTest, AnOrbPutInACornerStaysInsideTheVirtualScreen)
{
    FakeServices services;
    config::AppConfig loaded;
    state::AppState state(std::move(loaded), std::nullopt);
    // The core's App runs here with the real Win32 desktop but fake services, so placement is
    // tested against actual windows.
    state::App app{state, desktop, services};
    // Fractions that would put the orb half off the screen at each corner.
    const std::vector<std::pair<double, double>> corners = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}};
    int n = 0;
    for (const auto& [x, y] : corners) {
        config::Hub hub;
        // The last digit runs from 0 to 3, giving each hub its own id and so its own window label;
        // all four orbs exist at once.
        hub.id = "00000000-0000-4000-8000-00000000000" + std::to_string(n++);
        hub.name = "Corner";
        hub.x = x;
        hub.y = y;
        ASSERT_TRUE(nimbrel::placement::ensure_orb_window(app, hub)) << x << "," << y;
        // The label is the prefix orb- followed by the hub's id, the same form ensure_orb_window
        // gives its window.
        const RECT rect = window_rect("orb-" + hub.id);
        EXPECT_GE(rect.left, 0) << x << "," << y;
        EXPECT_GE(rect.top, 0) << x << "," << y;
        EXPECT_LE(rect.right, 1600) << x << "," << y;
        EXPECT_LE(rect.bottom, 1000) << x << "," << y;
        // Size is checked along with position: 92 pixels at scale 1.0 and 138 at 1.5. An orb
        // squeezed to fit the screen would pass the edge checks but fail here.
        EXPECT_EQ(rect.right - rect.left, std::lround(92 * scale())) << "the orb's size at this scale";
        // The orb already carries the no-activate style when ensure_orb_window returns; the test
        // does not apply it.
        EXPECT_NE(::GetWindowLongPtrW(handle("orb-" + hub.id), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    }
}

TEST_F(Win32DesktopTest, TheInputShapeIsTheWindowsRegion)
{
    ASSERT_TRUE(desktop.create_window(orb_like("orb")));
    views.make_pending();
    HWND window = handle("orb");
    const int side = static_cast<int>(std::lround(92 * scale()));
    const int middle = side / 2;
    const auto contains = [&](int x, int y) {
        OwnedRegion region(::CreateRectRgn(0, 0, 0, 0));
        if (::GetWindowRgn(window, region.get()) == ERROR) return true;  // no region: the whole window
        return ::PtInRegion(region.get(), x, y) != FALSE;
    };
    struct Case {
        InputShape shape;
        POINT inside, outside;
    };
    EXPECT_TRUE(contains(middle, middle));
    EXPECT_FALSE(contains(1, 1)) << "the corner of a disc as wide as the window";
    ASSERT_TRUE(desktop.set_input_shape("orb", InputShape::disc(20, 20, 10)));
    EXPECT_TRUE(contains(static_cast<int>(20 * scale()), static_cast<int>(20 * scale())));
    EXPECT_FALSE(contains(middle, middle));
    ASSERT_TRUE(desktop.set_input_shape("orb", InputShape::whole_window()));
    EXPECT_TRUE(contains(1, 1));
    EXPECT_TRUE(contains(side - 2, side - 2));
}

TEST_F(Win32DesktopTest, CloseHidesOnlyWhereAskedAndAWindowClosedByWindowsIsForgotten)
{
    auto settings = contract::window_spec("settings");
    settings.decorations = true;
    settings.close_rule = CloseRule::hide;
    settings.taskbar_button = true;
    ASSERT_TRUE(desktop.create_window(settings));
    ASSERT_TRUE(desktop.create_window(contract::window_spec("plain")));
    ::SendMessageW(handle("settings"), WM_CLOSE, 0, 0);
    ::SendMessageW(handle("plain"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(desktop.has_window("settings"));
    EXPECT_FALSE(::IsWindowVisible(handle("settings")));
    EXPECT_FALSE(desktop.has_window("plain"));
    EXPECT_EQ(desktop.window_labels(), std::vector<std::string>{"settings"});
    EXPECT_NE(::GetWindowLongPtrW(handle("settings"), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_NE(::GetWindowLongPtrW(handle("settings"), GWL_STYLE) & WS_CAPTION, 0);
}

// A transparent window without its page would show nothing and eat clicks meant for
// the desktop: it stays hidden, with an empty region, until the page has loaded; and
// again when its view loses the page, until a new view has loaded it, the messages of
// that time kept for the new page.
TEST_F(Win32DesktopTest, ATransparentWindowWaitsForItsPageAndForItsPageAgain)
{
    ASSERT_TRUE(desktop.create_window(orb_like("orb-w")));
    HWND window = handle("orb-w");
    const int middle = static_cast<int>(std::lround(46 * scale()));
    const auto clickable = [&] {
        OwnedRegion region(::CreateRectRgn(0, 0, 0, 0));
        return ::GetWindowRgn(window, region.get()) == ERROR || ::PtInRegion(region.get(), middle, middle);
    };
    ASSERT_TRUE(desktop.show_window("orb-w"));
    ASSERT_TRUE(desktop.raise_and_move("orb-w", {300, 200}));
    EXPECT_FALSE(::IsWindowVisible(window)) << "shown before its page";
    EXPECT_FALSE(clickable());
    views.make_pending();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(clickable());
    EXPECT_EQ(window_rect("orb-w").left, 300);

    // The browser ended: the view is gone. Nothing shows, nothing is caught, what is
    // sent waits, and a new view is asked for.
    auto lost = views.view(window);
    lost->events.on_lost(PageLoss::view_gone);
    EXPECT_TRUE(lost->alive) << "destroyed inside the runtime's own notice";
    desktop.pump();
    ASSERT_FALSE(lost->alive);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_FALSE(clickable());
    ASSERT_EQ(views.pending(), 1u);
    ASSERT_TRUE(desktop.broadcast("meanwhile", "2"));
    const std::size_t heard_before = lost->posted.size();
    views.make_pending();
    auto again = views.view(window);
    ASSERT_NE(again, lost);
    ASSERT_TRUE(again->alive);
    EXPECT_EQ(again->posted, std::vector<std::string>{R"({"type":"event","name":"meanwhile","payload":2})"});
    EXPECT_EQ(lost->posted.size(), heard_before);
    EXPECT_TRUE(::IsWindowVisible(window)) << "shown again once loaded";
    EXPECT_TRUE(clickable());

    // A renderer that ended: the same view loads the page again, and messages wait for it.
    again->events.on_lost(PageLoss::reloading);
    desktop.pump();
    ASSERT_FALSE(::IsWindowVisible(window));
    ASSERT_TRUE(desktop.broadcast("reloaded", "3"));
    EXPECT_EQ(again->posted.size(), 1u);
    again->events.on_loaded();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(again->posted.back(), R"({"type":"event","name":"reloaded","payload":3})");
    EXPECT_EQ(views.pending(), 0u) << "no new view for a reload";

    // Hidden while it waits: it stays hidden once the page is back.
    again->events.on_lost(PageLoss::reloading);
    desktop.pump();
    ASSERT_FALSE(::IsWindowVisible(window));
    ASSERT_TRUE(desktop.hide_window("orb-w"));
    again->events.on_loaded();
    EXPECT_FALSE(::IsWindowVisible(window));
}

// A window whose closing is the host's (the pie) is neither hidden nor destroyed by
// Alt+F4, the window menu's Close or WM_CLOSE: the host is told, every time.
TEST_F(Win32DesktopTest, ClosingAWindowTheHostClosesOnlyTellsTheHost)
{
    auto pie = orb_like("pie", {200, 200});
    pie.close_rule = CloseRule::host_decides;
    ASSERT_TRUE(desktop.create_window(pie));
    views.make_pending();
    HWND window = handle("pie");
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(host.close_requests, (std::vector<std::string>{"pie", "pie"}));
    ASSERT_TRUE(desktop.focus_window("pie"));
    ASSERT_TRUE(eventually([&] { return ::GetForegroundWindow() == window; }));
    std::vector<INPUT> keys;
    for (const auto& [key, up] : std::vector<std::pair<WORD, DWORD>>{
             {VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}})
        keys.push_back(INPUT{INPUT_KEYBOARD, {.ki = {key, 0, up, 0, 0}}});
    ASSERT_EQ(::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
    EXPECT_TRUE(eventually([&] { return host.close_requests.size() == 3; })) << "Alt+F4 was not heard";
    EXPECT_TRUE(desktop.has_window("pie"));
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_TRUE(::IsWindowVisible(window));
}

// Where the runtime keeps a page's input to itself, a click must activate the window
// for our process to get the foreground at all: the tool window then takes activation.
TEST_F(Win32DesktopTest, WhereThePagesInputStaysWithTheRuntimeAToolWindowTakesActivation)
{
    ASSERT_TRUE(desktop.create_window(orb_like("orb-k")));
    desktop.apply_tool_window_style("orb-k");
    HWND window = handle("orb-k");
    const auto extended = [&] { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); };
    EXPECT_NE(extended() & WS_EX_NOACTIVATE, 0);
    views.view(window)->input_to_host = false;
    views.make_pending();
    EXPECT_EQ(extended() & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(extended() & WS_EX_TOOLWINDOW, 0);
    desktop.apply_tool_window_style("orb-k");
    EXPECT_EQ(extended() & WS_EX_NOACTIVATE, 0) << "styled again, it still takes activation";
}

// The work areas are what the taskbar leaves, one for each monitor.
TEST_F(Win32DesktopTest, WorkAreasAreWhatTheSystemLeavesToWindows)
{
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const auto areas = desktop.work_areas();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 1u);
    EXPECT_EQ((*areas)[0], (MonitorBounds{work.left, work.top, static_cast<std::uint32_t>(work.right - work.left),
                                          static_cast<std::uint32_t>(work.bottom - work.top)}));
    // A framed window larger than that is made to fit it, in the middle of it.
    auto settings = contract::window_spec("settings", std::nullopt);
    settings.decorations = true;
    settings.inner_width = 460;
    settings.inner_height = 5000;
    ASSERT_TRUE(desktop.create_window(settings));
    const RECT outer = window_rect("settings");
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.bottom, work.bottom);
    EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
}

TEST_F(Win32DesktopTest, PagesTalkToTheHostThroughTheirViews)
{
    ASSERT_TRUE(desktop.create_window(orb_like("orb-x")));
    HWND window = handle("orb-x");
    // The fake view can be found before make_pending runs; until then it holds only its setup and
    // is not alive.
    auto view = views.view(window);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->setup.transparent);
    EXPECT_TRUE(view->setup.file_drops);
    EXPECT_TRUE(std::wstring_view(view->setup.address).starts_with(L"https://nimbrel.example/"));
    const auto& script = view->setup.document_start_script;
    EXPECT_NE(script.find("chrome.webview.postMessage"), std::string::npos);
    EXPECT_NE(script.find("\"orb-x\""), std::string::npos) << "the script knows its window's label";

    // Sent before the view exists, heard once it does, in order.
    ASSERT_TRUE(desktop.broadcast("early", "1"));
    ASSERT_TRUE(desktop.deliver("orb-x", R"({"type":"answer","id":7})"));
    // Both messages were accepted, yet none may reach a view that has not come up.
    EXPECT_TRUE(view->posted.empty());
    views.make_pending();
    ASSERT_TRUE(view->alive);
    // Exactly two: what was sent early arrives once, without repeats.
    ASSERT_EQ(view->posted.size(), 2u);
    EXPECT_EQ(view->posted[0], R"({"type":"event","name":"early","payload":1})");
    EXPECT_EQ(view->posted[1], R"({"type":"answer","id":7})");
    RECT client{};
    ::GetClientRect(window, &client);
    // The page must fill the client area; left at another size, it would leave part of the window
    // blank or cut off.
    EXPECT_EQ(view->bounds.right, client.right);
    EXPECT_EQ(view->bounds.bottom, client.bottom);

    // A request goes to the host with where it came from; the answer goes back.
    view->events.on_message(R"({"id":1,"cmd":"list"})");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].label, "orb-x");
    EXPECT_TRUE(host.messages[0].document.starts_with(std::string(desktop.page_origin())));
    EXPECT_TRUE(host.messages[0].top_frame);
    EXPECT_EQ(host.messages[0].text, R"({"id":1,"cmd":"list"})");
    // The host's return value is posted back to the same view, behind the two earlier messages.
    EXPECT_EQ(view->posted.back(), R"({"answer":"orb-x"})");

    // Drops reach the host in the page's own pixels, with paths on enter and drop only.
    const std::vector<std::string> paths = {"C:\\Users\\me\\Desktop\\Grüße.lnk"};
    // Views report physical pixels: at scale 1.5 the point is (90, 45), and the host must still be
    // told (60, 30).
    const LONG px = static_cast<LONG>(std::lround(60 * scale())), py = static_cast<LONG>(std::lround(30 * scale()));
    view->events.on_drop(DropPhase::enter, paths, POINT{px, py});
    // The paths are passed in here too, so the empty list expected below shows that the desktop
    // strips them.
    view->events.on_drop(DropPhase::over, paths, POINT{px, py});
    view->events.on_drop(DropPhase::drop, paths, POINT{px, py});
    ASSERT_EQ(host.drops.size(), 3u);
    const struct {
        DropPhase phase;
        std::vector<std::string> paths;
    } told[] = {{DropPhase::enter, paths}, {DropPhase::over, {}}, {DropPhase::drop, paths}};
    for (std::size_t i = 0; i < std::size(told); ++i) {
        const auto& [label, drop] = host.drops[i];
        EXPECT_EQ(label, "orb-x");
        EXPECT_EQ(drop.phase, told[i].phase);
        EXPECT_EQ(drop.paths, told[i].paths);
        // The margin covers floating-point error in dividing by the scale.
        EXPECT_NEAR(drop.x, 60, 0.01);
        EXPECT_NEAR(drop.y, 30, 0.01);
    }
}

TEST_F(Win32DesktopTest, AViewThatArrivesAfterItsWindowClosedIsLetGo)
{
    ASSERT_TRUE(desktop.create_window(contract::window_spec("gone")));
    // Held across the close, so the old view can still be examined after its window is gone.
    auto view = views.view(handle("gone"));
    ASSERT_TRUE(desktop.close_window("gone"));
    ASSERT_TRUE(desktop.create_window(contract::window_spec("gone")));  // the label again, another window
    // Both creations finish here, the closed window's and the new one's. The old view must not be
    // attached to the new window merely because the label is the same.
    views.make_pending();
    EXPECT_FALSE(view->alive);
    auto again = views.view(handle("gone"));
    ASSERT_TRUE(again && again->alive);
    // A message from the old view's page reaches no one.
    view->events.on_message("{}");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Win32DesktopTest, TheTrayIconOpensItsMenuAndTellsADoubleClick)
{
    TrayMenu menu{"Nimbrel", {{"new_hub", "New hub"}, {"settings", "Open Nimbrel"}, {"", ""}, {"quit", "Quit"}}, ""};
    ASSERT_TRUE(desktop.install_tray(menu));
    EXPECT_TRUE(desktop.tray_shown()) << "Wine's notification area took the icon";
    // A second install is refused with an error and does not replace the icon.
    EXPECT_EQ(desktop.install_tray(menu).kind(), ErrorKind::already_exists);
    HWND control = desktop.control_window();

    // A double-click: the settings, and no menu from either of its releases.
    ::SendMessageW(control, WM_APP + 1, tray_icon_id, WM_LBUTTONUP);
    ::SendMessageW(control, WM_APP + 1, tray_icon_id, WM_LBUTTONDBLCLK);
    ::SendMessageW(control, WM_APP + 1, tray_icon_id, WM_LBUTTONUP);
    // Three mouse messages lead to a single activation; neither button release counts as one.
    EXPECT_EQ(host.secondary, 1);
    ::Sleep(::GetDoubleClickTime() + 50);
    // The wait outlasts the double-click time, so a menu held back since the first release would
    // have its chance to open during this pump.
    desktop.pump();
    EXPECT_TRUE(host.tray_items.empty()) << "no menu was opened";

    // A right click opens the menu; the keyboard picks the second item.
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) ::PostMessageW(control, WM_KEYDOWN, key, 0);
    ::SendMessageW(control, WM_APP + 1, tray_icon_id, WM_RBUTTONUP);
    // The keys are posted before the right click because the menu runs its own loop inside that
    // sent message and takes them from the queue. The first Down selects New hub, the second Open
    // Nimbrel, and Return picks it.
    EXPECT_EQ(host.tray_items, std::vector<std::string>{"settings"});

    // Explorer announces itself again (it restarted, or the scale changed and it kept
    // its icons): either way the icon is there.
    ::SendMessageW(control, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(desktop.tray_shown());
}

TEST_F(Win32DesktopTest, AChangeOfTheMonitorsReachesTheHostOnceItsMessagesAreIn)
{
    HWND control = desktop.control_window();
    ::SendMessageW(control, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
    EXPECT_TRUE(eventually([&] { return host.monitor_changes == 1; }));
    // A new mode and the work areas that follow it are one change; a new wallpaper is none.
    ::SendMessageW(control, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    ::SendMessageW(control, WM_DISPLAYCHANGE, 32, MAKELPARAM(1600, 1000));
    EXPECT_TRUE(eventually([&] { return host.monitor_changes == 2; }));
    ::SendMessageW(control, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    EXPECT_FALSE(pump_until(
        desktop, views, [&] { return host.monitor_changes > 2; }, std::chrono::milliseconds(monitors_settle_ms * 3)));
}

TEST(HotKeys, CombinationsBecomeModifiersAndTheKeyAtThatPlace)
{
    struct Case {
        const char* text;
        UINT modifiers;
        UINT key;
    };
    // The prefix's layout is US, where a place and its letter agree.
    const Case cases[] = {
        {"Ctrl+Alt+W", MOD_CONTROL | MOD_ALT, 'W'},
        {"Super+Shift+Q", MOD_WIN | MOD_SHIFT, 'Q'},
        {"Alt+0", MOD_ALT, '0'},
        {"Ctrl+9", MOD_CONTROL, '9'},
        {"F13", 0, VK_F13},
        {"Shift+F24", MOD_SHIFT, VK_F24},
        {"Ctrl+PageDown", MOD_CONTROL, VK_NEXT},
        {"Alt+Space", MOD_ALT, VK_SPACE},
        {"ctrl+alt+delete", MOD_CONTROL | MOD_ALT, VK_DELETE},
    };
    for (const auto& c : cases) {
        const auto key = hot_key(keys(c.text));
        ASSERT_TRUE(key) << c.text << ": " << key.error();
        EXPECT_EQ(key->modifiers, c.modifiers | MOD_NOREPEAT) << c.text;
        EXPECT_EQ(key->key, c.key) << c.text;
    }
    // The core reads only the keys it knows; a key this table lacks is refused, not guessed.
    for (const char* refused : {"", "Ä", "Nonsense"})
        EXPECT_EQ(hot_key(KeyCombination{.ctrl = true, .key = refused}).kind(), ErrorKind::invalid_argument) << refused;
}

// Presses the keys in order and lets them go in reverse, as a hand on the keyboard would.
void press(std::initializer_list<WORD> keys)
{
    // One SendInput call carries the whole sequence, so no other input can slip in between. For
    // Ctrl, Alt and F11 it holds six events: three presses in order, then F11, Alt and Ctrl
    // released.
    std::vector<INPUT> inputs;
    for (WORD key : keys) inputs.push_back(INPUT{INPUT_KEYBOARD, {.ki = {key, 0, 0, 0, 0}}});
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        inputs.push_back(INPUT{INPUT_KEYBOARD, {.ki = {*it, 0, KEYEVENTF_KEYUP, 0, 0}}});
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST_F(Win32DesktopTest, AWindowFocusedForAKeyHandsTheFocusBackWhenHidden)
{
    // Another program's window has the focus; an orb of ours lies above it, unfocused,
    // where Windows would look first for a window to activate.
    OwnedWindow other(::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 500,
                                        300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(other);
    ::SetForegroundWindow(other.get());
    ASSERT_TRUE(eventually([&] { return ::GetForegroundWindow() == other.get(); }));
    auto orb = contract::window_spec("orb", PixelPoint{150, 550});
    orb.decorations = true;
    ASSERT_TRUE(desktop.create_window(orb));
    auto pie = contract::window_spec("pie", PixelPoint{400, 100}, false);
    pie.focus_return = FocusReturn::after_key_press;
    ASSERT_TRUE(desktop.create_window(pie));

    host.when_pressed = [&] { ASSERT_TRUE(desktop.focus_window("pie")); };
    const std::vector<KeyBinding> bindings = {{"hub", keys("Ctrl+Alt+F11"), "Work"}};
    ASSERT_TRUE(desktop.bind_shortcuts(bindings)[0]);
    press({VK_CONTROL, VK_MENU, VK_F11});
    ASSERT_TRUE(eventually([&] { return ::GetForegroundWindow() == handle("pie"); }));
    ASSERT_TRUE(desktop.hide_window("pie"));
    EXPECT_TRUE(eventually([&] { return ::GetForegroundWindow() == other.get(); }))
        << "the focus went to " << ::GetForegroundWindow() << ", the orb is " << handle("orb");
}

TEST_F(Win32DesktopTest, BoundCombinationsReachTheHostAndABadOneSparesTheOthers)
{
    const std::vector<KeyBinding> bindings = {{"hub-a", keys("Ctrl+Alt+F9"), "A"},
                                              {"hub-b", KeyCombination{.ctrl = true, .alt = true, .key = "Nonsense"}, "B"},
                                              {"hub-c", keys("Ctrl+Alt+F10"), "C"}};
    const auto results = desktop.bind_shortcuts(bindings);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]);
    EXPECT_EQ(results[1].kind(), ErrorKind::invalid_argument);
    EXPECT_TRUE(results[2]);

    press({VK_CONTROL, VK_MENU, VK_F10});
    EXPECT_TRUE(eventually([&] { return host.shortcuts == std::vector<std::string>{"hub-c"}; }));

    // Rebinding replaces every earlier combination.
    const std::vector<KeyBinding> only_a = {{"hub-a", keys("Ctrl+Alt+F9"), "A"}};
    ASSERT_TRUE(desktop.bind_shortcuts(only_a)[0]);
    press({VK_CONTROL, VK_MENU, VK_F10});
    press({VK_CONTROL, VK_MENU, VK_F9});
    EXPECT_TRUE(eventually([&] { return host.shortcuts.size() == 2; }));
    EXPECT_EQ(host.shortcuts, (std::vector<std::string>{"hub-c", "hub-a"}));
}

TEST_F(Win32DesktopTest, WorkFromAnyThreadRunsOnTheWindowsThreadInTimeOrder)
{
    // The fixture builds its desktop on this thread, so this is the thread whose loop has to run
    // the tasks.
    const DWORD windows_thread = ::GetCurrentThreadId();
    std::vector<std::string> ran;
    bool elsewhere = false;
    std::thread worker([&] {
        // Queued first but due last, so running in order of arrival would give a different
        // sequence from the one expected.
        desktop.call_later(std::chrono::milliseconds(120), [&] { ran.push_back("late"); });
        desktop.call_later(std::chrono::milliseconds(0), [&] {
            ran.push_back("now");
            elsewhere |= ::GetCurrentThreadId() != windows_thread;
            // A task may queue another.
            desktop.call_later(std::chrono::milliseconds(0), [&] { ran.push_back("queued by a task"); });
        });
    });
    // Joining before the first pump means that both tasks are queued and that the vector is no
    // longer shared with a running thread.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs outside the loop";
    EXPECT_TRUE(eventually([&] { return ran.size() == 3; }));
    // The nested task is due at once, so it overtakes the one still waiting for its 120
    // milliseconds.
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "queued by a task", "late"}));
    EXPECT_FALSE(elsewhere);

    // A task still waiting when its desktop goes is dropped unrun.
    bool dropped_ran = false;
    {
        FakePageViews other_views;
        Win32Desktop other(other_views, L"Nimbrel.Test.Other");
        // Due immediately, but its desktop is destroyed at the end of this block without being
        // pumped.
        other.call_later(std::chrono::milliseconds(0), [&] { dropped_ran = true; });
    }
    // This pump runs on the same thread, so a task left behind by the other desktop would have its
    // chance to run here.
    desktop.pump();
    EXPECT_FALSE(dropped_ran);
}

TEST_F(Win32DesktopTest, TheFileDialogAnswersLaterAndACancelChoosesNothing)
{
    std::optional<Result<std::vector<std::string>>> answer;
    const auto record = [&](Result<std::vector<std::string>> chosen) { answer = std::move(chosen); };
    desktop.choose_files("absent", {}, record);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind(), ErrorKind::not_found);
    answer.reset();

    ASSERT_TRUE(desktop.create_window(contract::window_spec("pie")));
    FileDialogOptions options{"Pick for the test", true, {{"Shortcuts", {"lnk", "exe", "url"}}}, "Open", {}};
    desktop.choose_files("pie", options, record);
    EXPECT_FALSE(answer) << "not inside the call";
    // Once the dialog shows, the user cancels it.
    ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
        if (HWND dialog = ::FindWindowW(nullptr, L"Pick for the test")) {
            ::KillTimer(nullptr, timer);
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_TRUE(eventually([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer && *answer) << (answer ? answer->error() : "");
    EXPECT_TRUE((*answer)->empty());
}

TEST_F(Win32DesktopTest, TheSaveDialogOffersItsNameAndAnswersThePathOrNothing)
{
    std::optional<Result<std::vector<std::string>>> answer;
    const auto record = [&](Result<std::vector<std::string>> chosen) { answer = std::move(chosen); };
    desktop.choose_save_path("absent", {}, record);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind(), ErrorKind::not_found);

    ASSERT_TRUE(desktop.create_window(contract::window_spec("settings")));
    const auto folder = std::filesystem::temp_directory_path() / "nimbrel-save-dialog";
    std::filesystem::create_directories(folder);
    SaveDialogOptions options{"Save for the test", "hubs-test", {{"Nimbrel hubs", {"json"}}}, "Save", folder};
    // The user takes the offered name, then cancels the next dialog.
    for (const WPARAM button : {WPARAM{IDOK}, WPARAM{IDCANCEL}}) {
        answer.reset();
        desktop.choose_save_path("settings", options, record);
        EXPECT_FALSE(answer) << "not inside the call";
        static WPARAM pressed;
        pressed = button;
        ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
            if (HWND dialog = ::FindWindowW(nullptr, L"Save for the test")) {
                ::KillTimer(nullptr, timer);
                ::PostMessageW(dialog, WM_COMMAND, pressed, 0);
            }
        });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer && *answer) << (answer ? answer->error() : "");
        if (button == IDCANCEL) {
            EXPECT_TRUE((*answer)->empty());
        } else {
            ASSERT_EQ((*answer)->size(), 1u);
            const std::filesystem::path chosen = path_from_utf8((*answer)->front());
            EXPECT_EQ(chosen.filename(), "hubs-test.json") << "the type's extension is added to a bare name";
            EXPECT_TRUE(std::filesystem::equivalent(chosen.parent_path(), folder));
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace nimbrel::platform::win32::testing

namespace nimbrel::platform::win32::testing {
namespace {

// Runs the hand-over program for `name` (asking for `hub`'s pie, if given) while this
// test's desktop keeps its loop going.
DWORD start_again(Win32Desktop& desktop, FakePageViews& views, const std::wstring& name, const std::wstring& hub = {})
{
    std::wstring command = L"\"" + std::filesystem::path(NIMBREL_SECOND_START).wstring() + L"\" " + name;
    if (!hub.empty()) command += L" \"" + hub + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1000;
    OwnedHandle owned(process.hProcess), thread(process.hThread);
    pump_until(
        desktop, views, [&] { return ::WaitForSingleObject(owned.get(), 0) == WAIT_OBJECT_0; },
        std::chrono::seconds(20));
    DWORD code = 1001;
    ::GetExitCodeProcess(owned.get(), &code);
    return code;
}

TEST_F(Win32DesktopTest, ALaterStartHandsOverToTheRunningCopyAndEnds)
{
    const auto user = instance_name();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->starts_with(L"Nimbrel.S-1-5-")) << "named after the user's SID";

    const std::wstring name = L"Nimbrel.Test." + std::to_wstring(::GetCurrentProcessId());
    auto first = claim_instance(name);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->handed_over);
    EXPECT_EQ(start_again(desktop, views, name), 0u);
    EXPECT_TRUE(eventually([&] { return host.second_starts == 1; }));

    // Asked for a hub (`--open-hub`), the running copy answers whether it knows it and
    // opens it as a press of the hub's shortcut; an unknown one only gets its refusal.
    EXPECT_EQ(start_again(desktop, views, name, L"gone"), 4u);
    EXPECT_EQ(start_again(desktop, views, name, L"Caf\u00e9 Work"), 0u);
    EXPECT_TRUE(eventually([&] { return !host.shortcuts.empty(); }));
    EXPECT_EQ(host.shortcuts, std::vector<std::string>{"id-of-Caf\xc3\xa9 Work"});
    EXPECT_EQ(host.second_starts, 1);

    // Once the first copy has ended, the next start is the running copy itself.
    first->mutex.reset();
    EXPECT_EQ(start_again(desktop, views, name), 3u);
    EXPECT_EQ(host.second_starts, 1);
}

}  // namespace
}  // namespace nimbrel::platform::win32::testing
