// The GTK backend on a real X server (run under xvfb-run): windows, the shared web
// process, the page transport and its origin rules, with a probe page in place of the
// program's own and a recording stand-in for the host's events.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "main_loop.hpp"
#include "port/assets.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "testing/host_stand_in.hpp"
#include "toplevels.hpp"
#include "support/handle.hpp"

// Last: Xlib's macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

using namespace nimbrel;
using namespace nimbrel::platform;
using nimbrel::platform::gtk::spin_until;
using nlohmann::json;

namespace {

bool display_ready = false;

struct Recorder final : nimbrel::doubles::HostStandIn {
    std::vector<json> reports;
    std::vector<std::string> commands;

    Result<config::Json> on_command(std::string_view name, const config::Json& args)
    {
        commands.emplace_back(name);
        if (name == "report") {
            reports.push_back(json::parse(args.dump()));
            return config::Json(nullptr);
        }
        if (name == "echo") return args;
        if (name == "fail") return error("Unknown hub x");
        return error("Command " + std::string(name) + " not found");
    }

    std::vector<json> with(std::string_view what, std::string_view label = {}) const
    {
        std::vector<json> found;
        for (const auto& r : reports)
            if (r.value("what", "") == what && (label.empty() || r.value("label", "") == label)) found.push_back(r);
        return found;
    }
};

// For what must not happen: true when `happened` stays false for `ms` of the event loop.
bool never_within(int ms, const std::function<bool()>& happened)
{
    return !spin_until(happened, ms);
}

WindowSpec tool_spec(std::string label)
{
    WindowSpec window_spec;
    window_spec.label = std::move(label);
    window_spec.title = window_spec.label;
    window_spec.inner_width = 92;
    window_spec.inner_height = 92;
    window_spec.logical_position = PixelPoint{-10000, -10000};
    window_spec.transparent = true;
    window_spec.file_drops = true;
    return window_spec;
}

// The web processes this test process started.
std::vector<pid_t> web_processes()
{
    std::vector<pid_t> found;
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(dir.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = text.substr(open + 1, close - open - 1);
        const pid_t parent = std::atoi(text.c_str() + close + 4);  // ") S <ppid>"
        if (parent == ::getpid() && comm.starts_with("WebKitWebProces")) found.push_back(std::atoi(text.c_str()));
    }
    return found;
}

class GtkDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display_ready) GTEST_SKIP() << "no X display (run under xvfb-run)";
        desktop = std::make_unique<gtk::GtkDesktop>();
        events.attach(*desktop, [this](std::string_view name, const config::Json& args) {
            return events.on_command(name, args);
        });
        desktop->set_events(events);
    }
    void TearDown() override
    {
        events.detach();
        desktop.reset();
        // The next test starts once the X server has seen every window go and what that
        // set off has run.
        gdk_display_sync(gdk_display_get_default());
        spin_until([] { return !g_main_context_pending(nullptr); }, 1000);
    }
    Recorder events;
    std::unique_ptr<gtk::GtkDesktop> desktop;
};

TEST_F(GtkDesktopTest, PageGetsItsLabelAndAnswersThroughTheTransport)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] {
        return events.with("fail-rejected").size() == 1 && events.with("bogus-rejected").size() == 1 &&
               events.with("no-args").size() == 1 && events.with("echo").size() == 1;
    }));
    const auto ready = events.with("ready");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0]["label"], "orb-a");
    EXPECT_EQ(ready[0]["data"]["frozen"], true);

    // Arguments arrive as sent, non-ASCII and quotes included; an invoke without
    // arguments reaches the host with an empty object.
    EXPECT_EQ(events.with("echo")[0]["data"], json({{"n", 1}, {"text", "Grüße \"quoted\""}}));
    EXPECT_EQ(events.with("no-args")[0]["data"], json::object());
    // A rejection carries the host's text as a plain string.
    EXPECT_EQ(events.with("fail-rejected")[0]["data"], json({{"type", "string"}, {"text", "Unknown hub x"}}));
    EXPECT_EQ(events.with("bogus-rejected")[0]["data"]["type"], "string");
    EXPECT_TRUE(events.with("removed-listener-ran").empty());
}

TEST_F(GtkDesktopTest, InlineScriptsAreRefusedAndModulesLoad)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("ready").empty(); }));
    // An inline script in the head would have run, and been heard, before the module.
    EXPECT_TRUE(never_within(300, [&] { return !events.with("inline-script-ran").empty(); }));
}

TEST_F(GtkDesktopTest, BroadcastReachesEveryPageAndTheTransportCannotBeReplaced)
{
    for (const char* label : {"orb-a", "orb-b", "pie"}) ASSERT_TRUE(desktop->create_window(tool_spec(label)).ok());
    ASSERT_TRUE(spin_until([&] { return events.with("ready").size() == 3; }));
    ASSERT_TRUE(desktop->broadcast("config-updated", R"({"hubs":[],"accent":"#7eb8d4"})").ok());
    ASSERT_TRUE(spin_until([&] { return events.with("delivered").size() == 3; }));
    for (const char* label : {"orb-a", "orb-b", "pie"}) {
        const auto got = events.with("delivered", label);
        ASSERT_EQ(got.size(), 1u) << label;
        EXPECT_EQ(got[0]["data"],
                  json::parse(R"({"type":"event","name":"config-updated","payload":{"hubs":[],"accent":"#7eb8d4"}})"));
    }
    ASSERT_TRUE(desktop->broadcast("try-rewrite", "null").ok());
    ASSERT_TRUE(spin_until([&] { return events.with("after-rewrite").size() == 3; }));
    for (const auto& r : events.with("after-rewrite")) EXPECT_EQ(r["data"]["same"], true);
}

TEST_F(GtkDesktopTest, EveryMessageArrivesInOrderWhateverItsText)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("ready").empty(); }));
    // Quotes, a script's end and a line separator inside strings, a byte that is not
    // UTF-8 (a file name can hold one), and one message after another.
    const char* payloads[] = {R"({"name":"a \"b\" </script>   c"})", "{\"name\":\"caf\xff\"}", "[1,2,3]"};
    for (const char* payload : payloads) ASSERT_TRUE(desktop->broadcast("text", payload).ok());
    ASSERT_TRUE(spin_until([&] { return events.with("delivered").size() == 3; }));
    const auto got = events.with("delivered");
    EXPECT_EQ(got[0]["data"]["payload"]["name"], "a \"b\" </script> \u2028 c");
    EXPECT_EQ(got[1]["data"]["payload"]["name"], "caf\ufffd");
    EXPECT_EQ(got[2]["data"]["payload"], json::parse("[1,2,3]"));
}

TEST_F(GtkDesktopTest, OnlyTheTopDocumentIsHeardAndADeepRequestIsRefusedWhole)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("ready").empty(); }));
    // Endless animations rest on this renderer.
    EXPECT_EQ(events.with("ready")[0]["data"]["idleAnimations"], false);

    ASSERT_TRUE(desktop->broadcast("deep", "null").ok());
    ASSERT_TRUE(
        spin_until([&] { return !events.with("deep-rejected").empty() || !events.with("deep-resolved").empty(); }));
    ASSERT_EQ(events.with("deep-rejected").size(), 1u);
    EXPECT_EQ(events.with("deep-rejected")[0]["data"]["text"], "A request must be JSON: nesting is too deep");

    // Without the window's key a request is not the top document's, whatever it says.
    ASSERT_TRUE(desktop->broadcast("unkeyed", "null").ok());
    ASSERT_TRUE(desktop->broadcast("frame", "null").ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("unkeyed-reply").empty(); }));
    EXPECT_EQ(events.with("unkeyed-reply")[0]["data"],
              json::parse(R"({"type":"answer","id":1,"ok":false,)"
                          R"("error":"Calls are accepted only from the window's top document"})"));
    // The frame's script runs before the frame's load event, which the top document reports.
    ASSERT_TRUE(spin_until([&] { return !events.with("frame-loaded").empty(); }));
    EXPECT_TRUE(events.with("unkeyed-ran").empty());
    EXPECT_TRUE(events.with("frame-ran").empty());
    // And the host is still there.
    ASSERT_TRUE(desktop->broadcast("ping", "2").ok());
    ASSERT_TRUE(spin_until([&] {
        for (const auto& r : events.with("delivered"))
            if (r["data"]["name"] == "ping") return true;
        return false;
    }));
}

TEST_F(GtkDesktopTest, NavigationAwayIsRefused)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("ready").empty(); }));
    ASSERT_TRUE(desktop->broadcast("navigate", R"("data:text/html,<p>elsewhere</p>")").ok());
    ASSERT_TRUE(desktop->broadcast("navigate", R"("https://example.invalid/")").ok());
    EXPECT_TRUE(never_within(500, [&] { return events.with("ready").size() > 1; })) << "the page started over";
    // Still the program's page: it hears the next event, and it never started over.
    ASSERT_TRUE(desktop->broadcast("ping", "1").ok());
    ASSERT_TRUE(spin_until([&] {
        for (const auto& r : events.with("delivered"))
            if (r["data"]["name"] == "ping") return true;
        return false;
    }));
    EXPECT_EQ(events.with("ready").size(), 1u);
}

TEST_F(GtkDesktopTest, ViewsShareOneWebProcessAndComeBackWhenItDies)
{
    for (const char* label : {"main", "orb-a", "orb-b", "pie"}) {
        auto window_spec = tool_spec(label);
        window_spec.visible = std::string_view(label) != "main";
        ASSERT_TRUE(desktop->create_window(window_spec).ok());
    }
    ASSERT_TRUE(spin_until([&] { return events.with("ready").size() == 4; }));
    const auto processes = web_processes();
    ASSERT_EQ(processes.size(), 1u);

    ::kill(processes[0], SIGKILL);
    ASSERT_TRUE(spin_until([&] { return events.with("ready").size() == 8; }, 30000));
    for (const char* label : {"main", "orb-a", "orb-b", "pie"})
        EXPECT_EQ(events.with("ready", label).size(), 2u) << label;
    EXPECT_EQ(web_processes().size(), 1u);
}

TEST_F(GtkDesktopTest, AWindowMadeLaterLeavesThePagesOfTheOthersAlone)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    ASSERT_TRUE(spin_until([&] { return events.with("ready").size() == 1; }));
    ASSERT_TRUE(desktop->create_window(tool_spec("settings")).ok());
    ASSERT_TRUE(spin_until([&] { return events.with("ready", "settings").size() == 1; }));
    EXPECT_TRUE(never_within(1500, [&] { return events.with("ready", "orb-a").size() > 1; }))
        << "the first page started over";
    EXPECT_EQ(web_processes().size(), 1u);
}

TEST_F(GtkDesktopTest, AHiddenWindowsPageWaitsItsTurnUnlessShownSooner)
{
    const auto hidden = [](const char* label, std::chrono::milliseconds delay) {
        auto window_spec = tool_spec(label);
        window_spec.visible = false;
        window_spec.hidden_page_delay = delay;
        return window_spec;
    };
    ASSERT_TRUE(desktop->create_window(hidden("main", std::chrono::milliseconds(1000))).ok());
    ASSERT_TRUE(desktop->create_window(hidden("settings", std::chrono::hours(1))).ok());
    ASSERT_TRUE(desktop->create_window(hidden("pie", std::chrono::milliseconds(100))).ok());
    ASSERT_TRUE(desktop->close_window("pie").ok());  // its pending page goes with it
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());

    ASSERT_TRUE(spin_until([&] { return events.with("ready", "main").size() == 1; }));
    EXPECT_TRUE(never_within(300, [&] { return !events.with("ready", "settings").empty(); }))
        << "a hidden page did not wait";

    ASSERT_TRUE(desktop->show_window("settings").ok());
    ASSERT_TRUE(spin_until([&] { return events.with("ready", "settings").size() == 1; }));
    EXPECT_TRUE(events.with("ready", "pie").empty());
    // The late views joined the first one's web process.
    EXPECT_EQ(web_processes().size(), 1u);
}

bool shown(std::string_view title)
{
    GtkWindow* window = gtk::toplevel(title);
    return window && gtk_widget_get_visible(GTK_WIDGET(window));
}

// The rectangles of the window's input shape on the X server.
std::vector<XRectangle> input_shape(std::string_view title)
{
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk::toplevel(title)));
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), ShapeInput,
                                            &count, &ordering);
    std::vector<XRectangle> out(rects, rects + count);
    if (rects) XFree(rects);
    return out;
}

// A compositing manager for the span of one test.
class Compositor {
public:
    Compositor()
    {
        const gchar* argv[] = {"xcompmgr", nullptr};
        m_running = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &m_pid, nullptr) &&
                    spin_until([] { return gdk_screen_is_composited(gdk_screen_get_default()); });
    }
    ~Compositor()
    {
        if (m_pid) ::kill(m_pid, SIGTERM);
        spin_until([] { return !gdk_screen_is_composited(gdk_screen_get_default()); });
        if (m_pid) g_spawn_close_pid(m_pid);
    }
    bool running() const { return m_running; }

private:
    GPid m_pid = 0;
    bool m_running = false;
};

// A hidden window shows nowhere, not even unseen: under compositors that draw shadows
// and in window lists it would be seen all the same.
TEST_F(GtkDesktopTest, AHiddenCompositedWindowStaysHiddenUntilShown)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.running()) << "xcompmgr did not start";
    auto window_spec = tool_spec("pie");
    window_spec.visible = false;
    window_spec.clean_repaints = true;
    ASSERT_TRUE(desktop->create_window(window_spec).ok());
    EXPECT_FALSE(spin_until([] { return shown("pie"); }, 1500)) << "shown before anyone asked";
    ASSERT_TRUE(desktop->show_window("pie").ok());
    EXPECT_TRUE(spin_until([] { return shown("pie"); }));
    EXPECT_FALSE(input_shape("pie").empty());
}

TEST_F(GtkDesktopTest, WindowsArePlacedAndMeasuredInPhysicalPixels)
{
    ASSERT_TRUE(desktop->create_window(tool_spec("orb-a")).ok());
    desktop->apply_tool_window_style("orb-a");
    ASSERT_TRUE(desktop->raise_and_move("orb-a", {300, 200}).ok());
    EXPECT_TRUE(spin_until([&] { return *desktop->outer_position("orb-a") == PixelPoint{300, 200}; }));
    EXPECT_TRUE(spin_until([&] { return *desktop->inner_size("orb-a") == PixelSize{92, 92}; }));
    EXPECT_EQ(*desktop->scale_factor("orb-a"), 1.0);

    ASSERT_TRUE(desktop->set_logical_inner_size("orb-a", 400, 430).ok());
    EXPECT_TRUE(spin_until([&] { return *desktop->inner_size("orb-a") == PixelSize{400, 430}; }));

    const auto monitors = desktop->monitors();
    ASSERT_TRUE(monitors.ok());
    ASSERT_FALSE(monitors->empty());
    const auto screen = desktop->virtual_screen();
    EXPECT_EQ(screen.width, static_cast<std::int32_t>((*monitors)[0].width));
    EXPECT_TRUE(desktop->primary_monitor()->has_value());
    EXPECT_TRUE(desktop->cursor_position().ok());

    EXPECT_FALSE(desktop->create_window(tool_spec("orb-a")).ok());
    EXPECT_EQ(desktop->window_labels(), std::vector<std::string>{"orb-a"});
    ASSERT_TRUE(desktop->close_window("orb-a").ok());
    EXPECT_FALSE(desktop->has_window("orb-a"));
    EXPECT_FALSE(desktop->outer_position("orb-a").ok());
    EXPECT_FALSE(desktop->close_window("orb-a").ok());
}

GtkFileChooser* open_chooser()
{
    GtkFileChooser* found = nullptr;
    const Handle<GList*, g_list_free> windows(gtk_window_list_toplevels());
    for (GList* w = windows.get(); w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_FILE_CHOOSER(w->data);
    return found;
}

void free_paths(GSList* paths)
{
    g_slist_free_full(paths, g_free);
}

bool filter_takes(GtkFileFilter* filter, const char* name)
{
    GtkFileFilterInfo info{};
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
    info.display_name = name;
    info.filename = name;
    return gtk_file_filter_filter(filter, &info);
}

TEST_F(GtkDesktopTest, FileDialogOffersTheFiltersAndAnswersWithThePaths)
{
    const auto folder = std::filesystem::temp_directory_path() / ("nimbrel-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.exe", "b.desktop"}) std::ofstream(folder / name) << "x";

    ASSERT_TRUE(desktop->create_window(tool_spec("pie")).ok());
    ASSERT_TRUE(spin_until([&] { return !events.with("ready").empty(); }));

    struct Case {
        bool multiple;
        int response;
        json expected;
    };
    const Case cases[] = {
        {true, GTK_RESPONSE_ACCEPT, json::array({(folder / "a.exe").string(), (folder / "b.desktop").string()})},
        {false, GTK_RESPONSE_ACCEPT, (folder / "a.exe").string()},
        {true, GTK_RESPONSE_CANCEL, nullptr},
    };
    std::size_t answered = 0;
    for (const auto& c : cases) {
        const json options = {{"options",
                               {{"multiple", c.multiple},
                                {"directory", false},
                                {"title", "Add shortcuts"},
                                {"filters", {{{"name", "Programs"}, {"extensions", {"exe", "lnk"}}}}}}}};
        ASSERT_TRUE(desktop->broadcast("open-dialog", options.dump()).ok());
        ASSERT_TRUE(spin_until([] { return open_chooser() != nullptr; }));
        GtkFileChooser* chooser = open_chooser();
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Add shortcuts");
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_EQ(gtk_file_chooser_get_select_multiple(chooser), c.multiple);
        // "All files" comes first and is shown: programs and scripts carry no extension.
        const Handle<GSList*, g_slist_free> filters(gtk_file_chooser_list_filters(chooser));
        ASSERT_EQ(g_slist_length(filters.get()), 2u);
        auto* everything = GTK_FILE_FILTER(filters->data);
        auto* filter = GTK_FILE_FILTER(filters->next->data);
        EXPECT_STREQ(gtk_file_filter_get_name(everything), "All files");
        EXPECT_EQ(gtk_file_chooser_get_filter(chooser), everything);
        for (const char* any : {"run-me", "tool.AppImage", "notes.txt", "a.exe"})
            EXPECT_TRUE(filter_takes(everything, any)) << any;
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Programs");
        for (const char* taken : {"a.exe", "A.EXE", "b.lnk", "c.desktop", "C.Desktop"})
            EXPECT_TRUE(filter_takes(filter, taken)) << taken;
        for (const char* refused : {"a.txt", "exe", "a.exe.txt"})
            EXPECT_FALSE(filter_takes(filter, refused)) << refused;

        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        // The folder is read in the background: the selection holds once its files are listed.
        // Both files pass the filter, so "all" is both of them.
        const std::size_t wanted = c.multiple ? 2 : 1;
        ASSERT_TRUE(spin_until([&] {
            if (c.multiple)
                gtk_file_chooser_select_all(chooser);
            else
                gtk_file_chooser_select_filename(chooser, (folder / "a.exe").c_str());
            const Handle<GSList*, free_paths> chosen(gtk_file_chooser_get_filenames(chooser));
            return g_slist_length(chosen.get()) == wanted;
        }));
        gtk_dialog_response(GTK_DIALOG(chooser), c.response);
        ASSERT_TRUE(spin_until([&] { return events.with("dialog").size() == answered + 1; }));
        EXPECT_EQ(events.with("dialog")[answered]["data"], c.expected);
        ++answered;
        spin_until([] { return open_chooser() == nullptr; }, 2000);
    }
    // The answers reached the waiting requests and none of the page's listeners.
    for (const auto& delivered : events.with("delivered")) EXPECT_NE(delivered["data"].value("type", ""), "answer");

    // A window closed while its dialog is open: the answer has nowhere to go, and goes nowhere.
    const json options = {{"options", {{"multiple", false}, {"title", "Add shortcuts"}}}};
    ASSERT_TRUE(desktop->broadcast("open-dialog", options.dump()).ok());
    ASSERT_TRUE(spin_until([] { return open_chooser() != nullptr; }));
    ASSERT_TRUE(desktop->close_window("pie").ok());
    if (GtkFileChooser* chooser = open_chooser()) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(never_within(300, [&] { return events.with("dialog").size() > answered; }));
    std::filesystem::remove_all(folder);
}

TEST_F(GtkDesktopTest, TheTrayCountsAsShownOnlyWhereATrayCanHoldIt)
{
    // No StatusNotifier watcher answers here, and no XEmbed tray runs yet.
    ASSERT_TRUE(desktop->install_tray({"Nimbrel", {{"quit", "Quit"}}, "quit"}).ok());
    EXPECT_TRUE(never_within(500, [&] { return desktop->tray_shown(); }));

    // An XEmbed tray is whoever owns the screen's tray selection.
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window manager = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, manager, CurrentTime);
    XSync(x, False);
    EXPECT_TRUE(desktop->tray_shown());
    XDestroyWindow(x, manager);
    XSync(x, False);
    EXPECT_FALSE(desktop->tray_shown());
}

TEST_F(GtkDesktopTest, TheHostHearsOnceOfEachChangeOfTheMonitors)
{
    // The screen's one monitor switched off and on again through RandR, as a monitor
    // unplugged and plugged back.
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Handle<XRRScreenResources*, XRRFreeScreenResources> resources(XRRGetScreenResources(x, DefaultRootWindow(x)));
    if (!resources || resources->ncrtc < 1 || resources->noutput < 1) GTEST_SKIP() << "the X server has no RandR";
    const Handle<XRRCrtcInfo*, XRRFreeCrtcInfo> crtc(XRRGetCrtcInfo(x, resources.get(), resources->crtcs[0]));
    ASSERT_TRUE(crtc);
    RROutput output = resources->outputs[0];
    const auto before = desktop->monitors();
    ASSERT_TRUE(before.ok());

    const auto set_crtc = [&](RRMode mode) {
        const bool on = mode != None;
        const Status status = XRRSetCrtcConfig(x, resources.get(), resources->crtcs[0], CurrentTime, crtc->x, crtc->y,
                                               mode, crtc->rotation, on ? &output : nullptr, on ? 1 : 0);
        XSync(x, False);
        return status == RRSetConfigSuccess;
    };
    const bool switched_off = set_crtc(None);
    const bool heard = spin_until([&] { return events.monitor_changes > 0; }, 5000);
    // On again whatever happened: the X server serves every later test.
    ASSERT_TRUE(set_crtc(crtc->mode));
    ASSERT_TRUE(switched_off);
    ASSERT_TRUE(heard);
    ASSERT_TRUE(spin_until([&] { return events.monitor_changes > 1; }, 5000));
    EXPECT_EQ(*desktop->monitors(), *before);
    // Each change came as one report, however many signals GDK gave for it.
    EXPECT_TRUE(never_within(300, [&] { return events.monitor_changes > 2; }));
}

TEST(PageAssets, TableIsSortedAndFindsEveryFile)
{
    const auto assets = all_assets();
    ASSERT_EQ(assets.size(), 3u);  // index.html, describe.js, probe.js
    for (std::size_t i = 1; i < assets.size(); ++i) EXPECT_LT(assets[i - 1].path, assets[i].path);
    const Asset* index = find_asset("/index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->mime, "text/html; charset=utf-8");
    const std::string_view text(reinterpret_cast<const char*>(index->bytes.data()), index->bytes.size());
    EXPECT_TRUE(text.starts_with("<!doctype html>"));
    EXPECT_TRUE(text.ends_with("</html>\n"));
    EXPECT_EQ(find_asset("probe.js")->mime, "text/javascript; charset=utf-8");
    for (const char* absent : {"", "/", "index", "index.html/", "Index.html", "../index.html"})
        EXPECT_EQ(find_asset(absent), nullptr) << absent;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends("x11");
    display_ready = gtk_init_check(nullptr, nullptr);
    return RUN_ALL_TESTS();
}
