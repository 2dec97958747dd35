// The portal client against a stand-in portal of ours on a private session bus: the
// calls it makes, in order and with what they carry; a press the desktop reports; and
// desktops with no portal, one without global shortcuts and one that never answers.
#include "platform/linux/shortcut_portal.hpp"

#include "testing/stand_in_portal.hpp"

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
using nimbrel::testing::StandInPortal;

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
    StandInPortal portal(bus.connect(), StandInPortal::Kind::full);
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

TEST(ShortcutPortal, ADesktopThatBindsNothingIsToldAsOneWithoutThePortal)
{
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon here";
    StandInPortal portal(bus.connect(), StandInPortal::Kind::binds_nothing);
    ShortcutPortal client(options_on(bus), [](std::string_view) {});
    client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}});
    ASSERT_TRUE(eventually([&] { return client.state() == State::unavailable; }));
    EXPECT_FALSE(client.why_unavailable().empty());
    // Its session is closed, and later lists are not put to it.
    ASSERT_EQ(portal.sessions.size(), 1u);
    ASSERT_TRUE(eventually([&] { return portal.closed.size() == 1; }));
    client.bind({{"hub-b", "Open the hub Play", "LOGO+p"}});
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(std::count(portal.calls.begin(), portal.calls.end(), "CreateSession"), 1);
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
        if (each.portal) portal.emplace(bus.connect(), *each.portal);
        const auto started = std::chrono::steady_clock::now();
        ShortcutPortal client(options_on(bus), [](std::string_view) {});
        client.bind({{"hub-a", "Open the hub Work", "CTRL+ALT+w"}});
        ASSERT_TRUE(eventually([&] { return client.state() != State::asking; })) << each.desktop;
        EXPECT_EQ(client.state(), State::unavailable) << each.desktop;
        EXPECT_FALSE(client.why_unavailable().empty());
        // Within the patience given (half a second), with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << each.desktop;
        if (portal) {
            EXPECT_EQ(std::count(portal->calls.begin(), portal->calls.end(), "CreateSession"), 0) << each.desktop;
        }
    }
}
