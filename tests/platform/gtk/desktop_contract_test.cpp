// The GTK desktop against the contract every desktop keeps, on a real X server (run
// under xvfb-run; with GDK_DPI_SCALE=1.5 for the scaled run). Pages are the probe page,
// which reports each event it hears to a recording stand-in for the host.
#include <gtk/gtk.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bridge/protocol.hpp"
#include "config/key_combination.hpp"
#include "main_loop.hpp"
#include "platform/desktop_contract.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "toplevels.hpp"
#include "support/handle.hpp"

// Last: Xlib's macros (None, Bool) would break the test framework's headers.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace nimbrel::platform::contract {
namespace {

using nlohmann::json;

bool display_ready = false;

using gtk::spin_until;
using gtk::toplevel;

struct Reports final : HostEvents {
    std::vector<json> received;
    std::unique_ptr<bridge::PageProtocol> protocol;

    std::string on_page_message(const PageMessage& message) override { return protocol->handle(message); }

    bridge::Answer on_command(std::string_view name, std::string_view args_json)
    {
        if (name != "report") return {false, "Command " + std::string(name) + " not found"};
        received.push_back(json::parse(args_json));
        return {true, "null"};
    }
    void on_tray_item(std::string_view) override {}
    void on_tray_secondary_activation() override {}
    void on_shortcut_pressed(std::string_view hub_id) override
    {
        if (pressed) pressed(hub_id);
    }
    void on_second_start() override {}
    std::function<void(std::string_view)> pressed;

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

// The X keysym of a key named as the core names it ("F11", "W", "7").
KeySym keysym_of(const std::string& key)
{
    std::string name = key;
    if (name.size() == 1) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return XStringToKeysym(name.c_str());
}

class GtkHarness {
public:
    static constexpr const char* name = "Gtk";
    GtkHarness()
    {
        if (!display_ready) return;
        m_desktop = std::make_unique<gtk::GtkDesktop>();
        m_reports.protocol = std::make_unique<bridge::PageProtocol>(
            *m_desktop,
            [this](std::string_view name, std::string_view args) { return m_reports.on_command(name, args); });
        m_desktop->set_events(m_reports);
    }
    ~GtkHarness()
    {
        m_reports.protocol.reset();
        m_desktop.reset();
        if (m_other) gtk_widget_destroy(m_other);
        spin_until([] { return false; }, 50);
    }
    std::optional<std::string> skip_reason() const
    {
        if (!display_ready) return "no X display (run under xvfb-run)";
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
        return window && gtk_window_is_active(window);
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
    void when_pressed(std::function<void(std::string_view)> pressed) { m_reports.pressed = std::move(pressed); }
    // Through the X server's test extension, as a keyboard would.
    bool press(std::string_view combination)
    {
        const auto parsed = config::parse_key_combination(combination);
        if (!parsed) return false;
        std::vector<KeySym> keys;
        if (parsed->ctrl) keys.push_back(XK_Control_L);
        if (parsed->alt) keys.push_back(XK_Alt_L);
        if (parsed->shift) keys.push_back(XK_Shift_L);
        if (parsed->super) keys.push_back(XK_Super_L);
        keys.push_back(keysym_of(parsed->key));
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
        m_window_manager = std::make_unique<WindowManager>();
        if (!m_window_manager->running()) return "no window manager (openbox) could be started";
        m_other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_other), "another program");
        gtk_window_set_default_size(GTK_WINDOW(m_other), 300, 200);
        gtk_widget_show(m_other);
        gtk_window_present_with_time(GTK_WINDOW(m_other), gdk_x11_get_server_time(gtk_widget_get_window(m_other)));
        if (!spin_until([&] { return focused_elsewhere(); }, 5000))
            return "the window manager gave another program's window no focus";
        return std::nullopt;
    }
    bool focused_elsewhere() { return m_other && gtk_window_is_active(GTK_WINDOW(m_other)); }

private:
    Reports m_reports;
    std::unique_ptr<gtk::GtkDesktop> m_desktop;
    std::unique_ptr<WindowManager> m_window_manager;  // stopped once every window is gone
    GtkWidget* m_other = nullptr;
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, DesktopContract, testing::Types<GtkHarness>, HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends("x11");
    nimbrel::platform::contract::display_ready = gtk_init_check(nullptr, nullptr);
    return RUN_ALL_TESTS();
}
