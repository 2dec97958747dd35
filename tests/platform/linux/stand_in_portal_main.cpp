// The stand-in portal as a program, for end-to-end tests: serves the session bus of
// DBUS_SESSION_BUS_ADDRESS, writes each call it gets to standard output, one line each,
// and reports pressed the shortcut named by each line of standard input (in the latest
// session).
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/stand_in_portal.hpp"

using nimbrel::testing::StandInPortal;

int main()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        std::fprintf(stderr, "stand-in portal: no session bus\n");
        return 1;
    }
    // g_bus_get shares its connection; the stand-in takes a reference of its own.
    StandInPortal portal(G_DBUS_CONNECTION(g_object_ref(bus)), StandInPortal::Kind::full);
    std::size_t told = 0;
    struct Loop {
        StandInPortal* portal;
        std::size_t* told;
        std::string pending;
    } state{&portal, &told, {}};
    g_unix_fd_add(
        0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            auto& loop = *static_cast<Loop*>(data);
            char buffer[256];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) return G_SOURCE_REMOVE;
            loop.pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = loop.pending.find('\n'); end != std::string::npos; end = loop.pending.find('\n')) {
                const std::string id = loop.pending.substr(0, end);
                loop.pending.erase(0, end + 1);
                if (!loop.portal->sessions.empty()) loop.portal->activate(loop.portal->sessions.back(), id);
            }
            return G_SOURCE_CONTINUE;
        },
        &state);
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto& loop = *static_cast<Loop*>(data);
            for (; *loop.told < loop.portal->calls.size(); ++*loop.told)
                std::printf("%s\n", loop.portal->calls[*loop.told].c_str());
            std::fflush(stdout);
            return G_SOURCE_CONTINUE;
        },
        &state);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
