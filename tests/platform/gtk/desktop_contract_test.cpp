// The GTK desktop against the contract every desktop keeps, on a real X server (run
// under xvfb-run; with GDK_DPI_SCALE=1.5 for the scaled run), and with layer surfaces on
// a Wayland compositor that offers them (tests/e2e/wayland/sway.sh runs it there). Each
// run takes the display the program would and skips the other's cases. Pages are the
// probe page, which reports each event it hears to a recording stand-in for the host.
#include <gtk/gtk.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "main_loop.hpp"
#include "platform/desktop_contract.hpp"
#include "platform/gtk/display_choice.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/layer_surfaces.hpp"
#include "testing/host_stand_in.hpp"
#include "toplevels.hpp"
#include "support/handle.hpp"

// Last: Xlib's macros (None, Bool) would break the test framework's headers.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace nimbrel::platform::contract {
namespace {

using nlohmann::json;

bool display_ready = false;

using gtk::spin_until;
using gtk::toplevel;

struct Reports final : nimbrel::doubles::HostStandIn {
    std::vector<json> received;

    Result<config::Json> on_command(std::string_view name, const config::Json& args)
    {
        if (name != "report") return error("Command " + std::string(name) + " not found");
        received.push_back(json::parse(args.dump()));
        return config::Json(nullptr);
    }

    std::size_t count(std::string_view what, std::string_view label) const
    {
        std::size_t found = 0;
        for (const auto& r : received) found += r.value("what", "") == what && r.value("label", "") == label;
        return found;
    }
};

// A window manager for the span of one test: handing the focus to another program's
// window is the window manager's work on X11.
class WindowManager {
public:
    WindowManager()
    {
        const gchar* argv[] = {"openbox", nullptr};
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &m_pid,
                           nullptr))
            return;
        // GDK asks again at most every 15 s whether a window manager runs.
        m_running = spin_until(
            [] {
                return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                                           gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
            },
            20000);
    }
    ~WindowManager()
    {
        if (!m_pid) return;
        ::kill(m_pid, SIGTERM);
        g_spawn_close_pid(m_pid);
    }
    bool running() const { return m_running; }

private:
    GPid m_pid = 0;
    bool m_running = false;
};

// Asks the window manager to focus `window` as a pager or a click would, which its
// focus-stealing rules let through.
void ask_for_focus(GdkWindow* window)
{
    GdkDisplay* display = gdk_window_get_display(window);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_window_get_xid(window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

// Whether the X server's keyboard focus is on `widget`'s window, asked of the server
// itself: GDK's own idea follows the window manager's hints, which it reads again only
// now and then.
bool has_input_focus(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_visible(widget)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    return focus == gdk_x11_window_get_xid(window);
}

// Whether the window manager has taken `widget`'s window over: it lists the windows it
// manages on the root window.
bool is_managed(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return false;
    GdkDisplay* display = gdk_window_get_display(window);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), gdk_x11_get_xatom_by_name_for_display(display, "_NET_CLIENT_LIST"),
                           0, 4096, False, XA_WINDOW, &type, &format, &count, &left, &data) != Success)
        return false;
    const ::Window xid = gdk_x11_window_get_xid(window);
    bool found = false;
    if (data && format == 32)
        for (unsigned long i = 0; i < count; ++i) found = found || reinterpret_cast<::Window*>(data)[i] == xid;
    if (data) XFree(data);
    return found;
}

// The X keysym of a key named as the core names it ("F11", "W", "7").
KeySym keysym_of(const std::string& key)
{
    std::string name = key;
    if (name.size() == 1) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return XStringToKeysym(name.c_str());
}

// Where the windows of the desktop under test stand: X11 windows, or layer surfaces.
enum class Surfaces { x11, layer_shell };

template <Surfaces surfaces>
class GtkHarness {
public:
    static constexpr const char* name = surfaces == Surfaces::x11 ? "Gtk" : "LayerShell";
    static constexpr bool cursor_known_only_over_own_windows = surfaces == Surfaces::layer_shell;
    GtkHarness()
    {
        if (skip_reason()) return;
        m_desktop = std::make_unique<gtk::GtkDesktop>();
        m_reports.attach(*m_desktop, [this](std::string_view name, const config::Json& args) {
            return m_reports.on_command(name, args);
        });
        m_desktop->set_events(m_reports);
    }
    ~GtkHarness()
    {
        m_reports.detach();
        m_desktop.reset();
        if (m_other) gtk_widget_destroy(m_other);
        spin_until([] { return false; }, 50);
    }
    std::optional<std::string> skip_reason() const
    {
        if constexpr (surfaces == Surfaces::x11) {
            if (!display_ready || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
                return "no X display (run under xvfb-run)";
        } else {
            if (!display_ready || !gtk::layer_shell_in_use())
                return "no Wayland compositor with layer surfaces (tests/e2e/wayland/sway.sh runs one)";
        }
        return std::nullopt;
    }
    Desktop& desktop() { return *m_desktop; }
    // The text scale GDK is told to use; the device scale of an X screen is 1 here.
    double scale() const
    {
        const char* text_scale = std::getenv("GDK_DPI_SCALE");
        return text_scale ? std::atof(text_scale) : 1.0;
    }
    bool eventually(const std::function<bool()>& done) { return spin_until(done); }
    bool visible(std::string_view label)
    {
        GtkWindow* window = toplevel(label);
        return window && gtk_widget_get_visible(GTK_WIDGET(window));
    }
    bool focused(std::string_view label)
    {
        GtkWindow* window = toplevel(label);
        if constexpr (surfaces == Surfaces::layer_shell) return window && gtk_window_is_active(window);
        return window && has_input_focus(GTK_WIDGET(window));
    }
    bool pages_ready(const std::vector<std::string>& labels)
    {
        return spin_until([&] {
            for (const auto& label : labels)
                if (m_reports.count("ready", label) == 0) return false;
            return true;
        });
    }
    std::vector<Heard> heard(std::string_view label)
    {
        std::vector<Heard> heard;
        for (const auto& r : m_reports.received)
            if (r.value("what", "") == "delivered" && r.value("label", "") == label &&
                r["data"].value("type", "") == "event")
                heard.push_back({r["data"]["name"].get<std::string>(), r["data"]["payload"].dump()});
        return heard;
    }
    std::vector<std::string> delivered(std::string_view label)
    {
        std::vector<std::string> delivered;
        for (const auto& r : m_reports.received)
            if (r.value("what", "") == "delivered" && r.value("label", "") == label &&
                r["data"].value("type", "") != "event")
                delivered.push_back(r["data"].dump());
        return delivered;
    }
    void request_close(std::string_view label)
    {
        if (GtkWindow* window = toplevel(label)) gtk_window_close(window);
    }
    void when_pressed(std::function<void(std::string_view)> pressed) { m_reports.when_pressed(std::move(pressed)); }
    // Through the X server's test extension, as a keyboard would.
    bool press(const KeyCombination& combination)
    {
        std::vector<KeySym> keys;
        if (combination.ctrl) keys.push_back(XK_Control_L);
        if (combination.alt) keys.push_back(XK_Alt_L);
        if (combination.shift) keys.push_back(XK_Shift_L);
        if (combination.super) keys.push_back(XK_Super_L);
        keys.push_back(keysym_of(combination.key));
        Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        for (KeySym key : keys)
            if (!XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), True, CurrentTime)) return false;
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            if (!XTestFakeKeyEvent(x, XKeysymToKeycode(x, *it), False, CurrentTime)) return false;
        XFlush(x);
        return true;
    }
    std::optional<std::string> focus_elsewhere()
    {
        if constexpr (surfaces == Surfaces::layer_shell)
            return "another program's focus is the compositor's to give (the end-to-end checks cover it)";
        m_window_manager = std::make_unique<WindowManager>();
        if (!m_window_manager->running()) return "no window manager (openbox) could be started";
        m_other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_other), "another program");
        gtk_window_set_default_size(GTK_WINDOW(m_other), 300, 200);
        // The window manager announces itself before it takes windows over; a window
        // mapped in between stays unmanaged, so map it again until it is taken.
        bool managed = false;
        for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
            gtk_widget_hide(m_other);
            gtk_widget_show(m_other);
            managed = spin_until([&] { return is_managed(m_other); }, 500);
        }
        if (!managed) return "the window manager never took another program's window over";
        ask_for_focus(gtk_widget_get_window(m_other));
        if (!spin_until([&] { return focused_elsewhere(); }, 5000))
            return "the window manager gave another program's window no focus";
        return std::nullopt;
    }
    bool focused_elsewhere() { return m_other && has_input_focus(m_other); }

private:
    Reports m_reports;
    std::unique_ptr<gtk::GtkDesktop> m_desktop;
    std::unique_ptr<WindowManager> m_window_manager;  // stopped once every window is gone
    GtkWidget* m_other = nullptr;
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, DesktopContract, testing::Types<GtkHarness<Surfaces::x11>>, HarnessName);
INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, DesktopContract, testing::Types<GtkHarness<Surfaces::layer_shell>>,
                               HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends(
        nimbrel::platform::gtk::gdk_backend_name(nimbrel::platform::gtk::choose_display_backend()));
    nimbrel::platform::contract::display_ready = gtk_init_check(nullptr, nullptr);
    return RUN_ALL_TESTS();
}
