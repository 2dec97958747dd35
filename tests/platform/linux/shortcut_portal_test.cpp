// The portal client against a stand-in portal of ours on a private session bus: the
// calls it makes, in order and with what they carry; a press the desktop reports; and
// desktops with no portal, one without global shortcuts and one that never answers.
#include "platform/linux/shortcut_portal.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using nimbrel::platform::KeyCombination;
using nimbrel::platform::portal_trigger;
using nimbrel::platform::ShortcutPortal;
using State = ShortcutPortal::State;

namespace {

// Runs the main context until `done` holds; false when `seconds` pass first.
bool eventually(const std::function<bool()>& done, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A session bus of the test's own: a dbus-daemon that ends with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        gint out = -1;
        GError* failure = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      &m_pid, nullptr, &out, nullptr, &failure)) {
            g_clear_error(&failure);
            return;
        }
        GIOChannel* channel = g_io_channel_unix_new(out);
        gchar* line = nullptr;
        g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
        g_io_channel_shutdown(channel, FALSE, nullptr);
        g_io_channel_unref(channel);
        if (line) address = g_strstrip(line);
        g_free(line);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            g_spawn_close_pid(m_pid);
        }
    }
    GDBusConnection* connect() const
    {
        return g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    std::string address;

private:
    GPid m_pid = 0;
};

constexpr const char* portal_xml = R"xml(<node>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

// The desktop's side: owns the portal's name and answers as xdg-desktop-portal does,
// writing down each call.
class StandInPortal {
public:
    enum class Kind { full, without_shortcuts, silent };

    StandInPortal(const PrivateBus& bus, Kind kind) : m_kind(kind)
    {
        m_connection = bus.connect();
        m_info = g_dbus_node_info_new_for_xml(portal_xml, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, on_get_property, nullptr, {}};
        for (GDBusInterfaceInfo** each = m_info->interfaces; *each; ++each) {
            const std::string name = (*each)->name;
            if (name == "org.freedesktop.portal.Session") continue;
            if (kind == Kind::without_shortcuts && name == "org.freedesktop.portal.GlobalShortcuts") continue;
            g_dbus_connection_register_object(m_connection, "/org/freedesktop/portal/desktop", *each, &vtable, this,
                                              nullptr, nullptr);
        }
        GVariant* owned = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
    }
    ~StandInPortal()
    {
        for (auto* invocation : m_unanswered) g_object_unref(invocation);
        g_dbus_node_info_unref(m_info);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }

    // Reports the shortcut `id` of `session` pressed, as the desktop does.
    void activate(const std::string& session, const std::string& id) { emit(m_connection, session, id); }
    static void emit(GDBusConnection* from, const std::string& session, const std::string& id)
    {
        g_dbus_connection_emit_signal(from, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                      g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64{1},
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
        g_dbus_connection_flush_sync(from, nullptr, nullptr);
    }

    std::vector<std::string> calls;  // "Method argument…"
    std::vector<std::string> sessions, closed;

private:
    static std::string option(GVariant* options, const char* key)
    {
        const gchar* value = nullptr;
        return g_variant_lookup(options, key, "&s", &value) ? value : "";
    }
    static std::string sender_element(GDBusMethodInvocation* invocation)
    {
        std::string sender = g_dbus_method_invocation_get_sender(invocation) + 1;
        for (char& c : sender)
            if (c == '.') c = '_';
        return sender;
    }
    void respond(const std::string& request, GVariant* results)
    {
        // After the method's reply, as the portal's Response always comes.
        struct Later {
            StandInPortal* self;
            std::string path;
            GVariant* results;
        };
        g_idle_add(
            [](gpointer data) {
                std::unique_ptr<Later> later(static_cast<Later*>(data));
                g_dbus_connection_emit_signal(later->self->m_connection, nullptr, later->path.c_str(),
                                              "org.freedesktop.portal.Request", "Response",
                                              g_variant_new("(u@a{sv})", 0u, later->results), nullptr);
                return G_SOURCE_REMOVE;
            },
            new Later{this, request, g_variant_ref_sink(results)});
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto& self = *static_cast<StandInPortal*>(data);
        const std::string name = method;
        if (self.m_kind == Kind::silent) {
            self.calls.push_back(name);
            self.m_unanswered.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            return;
        }
        const std::string base = "/org/freedesktop/portal/desktop/";
        if (name == "Register") {
            const gchar* app_id = nullptr;
            g_variant_get(parameters, "(&sa{sv})", &app_id, nullptr);
            self.calls.push_back("Register " + std::string(app_id));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (name == "CreateSession") {
            GVariant* options = g_variant_get_child_value(parameters, 0);
            const std::string request =
                base + "request/" + sender_element(invocation) + "/" + option(options, "handle_token");
            const std::string session =
                base + "session/" + sender_element(invocation) + "/" + option(options, "session_handle_token");
            g_variant_unref(options);
            self.calls.push_back("CreateSession");
            self.sessions.push_back(session);
            static const GDBusInterfaceVTable session_vtable{on_call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(
                self.m_connection, session.c_str(),
                g_dbus_node_info_lookup_interface(self.m_info, "org.freedesktop.portal.Session"), &session_vtable,
                &self, nullptr, nullptr);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
            // A string, as the portal sends it.
            g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
            self.respond(request, g_variant_builder_end(&results));
        } else if (name == "BindShortcuts") {
            const gchar* session = nullptr;
            GVariantIter* shortcuts = nullptr;
            GVariant* options = nullptr;
            g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, &options);
            std::string call = "BindShortcuts " + std::string(session);
            const gchar* id = nullptr;
            GVariant* details = nullptr;
            while (g_variant_iter_loop(shortcuts, "(&s@a{sv})", &id, &details))
                call += " " + std::string(id) + "=" + option(details, "preferred_trigger") + " (" +
                        option(details, "description") + ")";
            g_variant_iter_free(shortcuts);
            const std::string request =
                base + "request/" + sender_element(invocation) + "/" + option(options, "handle_token");
            g_variant_unref(options);
            self.calls.push_back(call);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
            self.respond(request, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
        } else if (name == "Close") {
            self.calls.push_back("Close " + std::string(path));
            self.closed.push_back(path);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                     GError**, gpointer)
    {
        return std::string(property) == "version" ? g_variant_new_uint32(1) : nullptr;
    }

    Kind m_kind;
    GDBusConnection* m_connection = nullptr;
    GDBusNodeInfo* m_info = nullptr;
    std::vector<GDBusMethodInvocation*> m_unanswered;
};

ShortcutPortal::Options options_on(const PrivateBus& bus)
{
    return {"com.nimbrel.app", bus.address, std::chrono::milliseconds(500)};
}

}  // namespace

TEST(PortalTrigger, IsTheShortcutsSpecificationsFormOfTheUsKeys)
{
    const std::vector<std::pair<KeyCombination, std::string>> cases = {
        {{.ctrl = true, .alt = true, .key = "W"}, "CTRL+ALT+w"},
        {{.shift = true, .super = true, .key = "7"}, "SHIFT+LOGO+7"},
        {{.key = "F12"}, "F12"},
        {{.ctrl = true, .key = "PageDown"}, "CTRL+Page_Down"},
        {{.alt = true, .key = "Enter"}, "ALT+Return"},
        {{.super = true, .key = "Space"}, "LOGO+space"},
    };
    for (const auto& [combination, trigger] : cases) {
        auto made = portal_trigger(combination);
        ASSERT_TRUE(made.ok()) << trigger;
        EXPECT_EQ(*made, trigger);
    }
    EXPECT_FALSE(portal_trigger({.ctrl = true, .key = "F25"}).ok());
    EXPECT_FALSE(portal_trigger({.ctrl = true, .key = "w"}).ok());
}

TEST(ShortcutPortal, RegistersBindsThroughASessionAndHearsOnlyItsPresses)
{
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon here";
    StandInPortal portal(bus, StandInPortal::Kind::full);
    std::vector<std::string> pressed;
    std::vector<State> states;
    ShortcutPortal client(
        options_on(bus), [&](std::string_view id) { pressed.emplace_back(id); },
        [&](State state) { states.push_back(state); });
    EXPECT_EQ(client.state(), State::asking);
    // Handed over before the portal has answered, the list waits for it.
    client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}});
    ASSERT_TRUE(eventually([&] { return portal.calls.size() >= 3; }));
    EXPECT_EQ(states, std::vector<State>{State::available});
    ASSERT_EQ(portal.sessions.size(), 1u);
    const std::string first = portal.sessions[0];
    EXPECT_EQ(portal.calls,
              (std::vector<std::string>{"Register com.nimbrel.app", "CreateSession",
                                        "BindShortcuts " + first + " hub-a=CTRL+ALT+w (Open the hub Work)"}));

    portal.activate(first, "hub-a");
    ASSERT_TRUE(eventually([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::string>{"hub-a"});

    // The same list again asks the desktop nothing; a new one is bound in a new session,
    // the old one closed, and its presses no longer count.
    client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}});
    client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}, {"hub-b", "Open the hub Play", "LOGO+p"}});
    ASSERT_TRUE(eventually([&] { return portal.calls.size() >= 6; }));
    ASSERT_EQ(portal.sessions.size(), 2u);
    const std::string second = portal.sessions[1];
    EXPECT_EQ(portal.calls[3], "Close " + first);
    EXPECT_EQ(portal.calls[4], "CreateSession");
    EXPECT_EQ(portal.calls[5],
              "BindShortcuts " + second + " hub-a=CTRL+ALT+w (Open the hub Work) hub-b=LOGO+p (Open the hub Play)");
    portal.activate(first, "hub-a");
    portal.activate(second, "hub-b");
    ASSERT_TRUE(eventually([&] { return pressed.size() >= 2; }));
    EXPECT_EQ(pressed, (std::vector<std::string>{"hub-a", "hub-b"}));

    // Another client of the bus cannot pose as the desktop.
    GDBusConnection* stranger = bus.connect();
    StandInPortal::emit(stranger, second, "hub-a");
    portal.activate(second, "hub-b");
    ASSERT_TRUE(eventually([&] { return pressed.size() >= 3; }));
    EXPECT_EQ(pressed.back(), "hub-b");
    EXPECT_EQ(pressed.size(), 3u);
    g_object_unref(stranger);

    // No shortcut at all: the session goes and none is made.
    client.bind({});
    ASSERT_TRUE(eventually([&] { return portal.closed.size() == 2; }));
    EXPECT_EQ(portal.closed.back(), second);
}

TEST(ShortcutPortal, WithoutAPortalWithGlobalShortcutsItSaysSoAndDoesNotWait)
{
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon here";
    struct Case {
        const char* desktop;
        std::optional<StandInPortal::Kind> portal;
    };
    for (const Case& each : {Case{"no portal", std::nullopt},
                             Case{"a portal without global shortcuts", StandInPortal::Kind::without_shortcuts},
                             Case{"a portal that never answers", StandInPortal::Kind::silent}}) {
        std::optional<StandInPortal> portal;
        if (each.portal) portal.emplace(bus, *each.portal);
        const auto started = std::chrono::steady_clock::now();
        ShortcutPortal client(options_on(bus), [](std::string_view) {});
        client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}});
        ASSERT_TRUE(eventually([&] { return client.state() != State::asking; })) << each.desktop;
        EXPECT_EQ(client.state(), State::unavailable) << each.desktop;
        EXPECT_FALSE(client.why_unavailable().empty());
        // Within the patience given (half a second), with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << each.desktop;
        if (portal)
            EXPECT_EQ(std::count(portal->calls.begin(), portal->calls.end(), "CreateSession"), 0) << each.desktop;
    }
}
