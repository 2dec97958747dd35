/*
 * Accepts later starts of the program on a listening socket and answers each from the GLib event
 * loop with non-blocking reads. The listener's source leads to accept_waiting, which gives each
 * connection a data source and a timer. Whichever finishes first ends the connection through drop,
 * so both callbacks let go of their own source before calling it.
 */
#include "platform/gtk/instance_server.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nimbrel::platform::gtk {

namespace {

gboolean on_listener(gint, GIOCondition, gpointer data)
{
    static_cast<InstanceServer*>(data)->accept_waiting();
    return G_SOURCE_CONTINUE;
}

// The time runs from acceptance and arriving bytes don't extend it, so a client that trickles its
// request is dropped too.
gboolean on_timeout(gpointer data)
{
    auto* connection = static_cast<InstanceServer::Connection*>(data);
    connection->timer.release();  // this source ends with the return
    connection->server->drop(connection);
    return G_SOURCE_REMOVE;
}

gboolean on_data(gint fd, GIOCondition, gpointer data)
{
    auto* connection = static_cast<InstanceServer::Connection*>(data);
    // Copied out because drop destroys the connection while the server is still needed.
    InstanceServer* server = connection->server;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        // Nothing more for now: a line sent in two pieces keeps its first half in received until
        // the source fires again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
        if (got > 0) connection->received.append(buffer, static_cast<std::size_t>(got));
        const bool line_done = connection->received.find('\n') != std::string::npos;
        if (got > 0 && !line_done && connection->received.size() < later_start_request_limit) continue;
        // A whole line, too much text, the end or an error: this connection is decided.
        const auto request = read_later_start_request(connection->received);
        // Stays empty when the request is unreadable or refused; an unreadable one is closed
        // without a reply.
        InstanceServer::Granted then;
        if (request) {
            // With no handler set, a readable request is granted and nothing follows.
            auto answer = server->on_later_start ? server->on_later_start(*request)
                                                 : Result<InstanceServer::Granted>(InstanceServer::Granted{});
            if (answer) {
                then = std::move(*answer);
                reply_to_later_start(fd, success());
            } else {
                reply_to_later_start(fd, std::move(answer).take_error());
            }
        }
        connection->watch.release();  // this source ends with the return
        server->drop(connection);
        if (then) then();
        return G_SOURCE_REMOVE;
    }
}

}  // namespace

InstanceServer::InstanceServer(int listener_fd, Handler callback, Limits chosen)
    : listener(listener_fd), on_later_start(std::move(callback)), limits(chosen)
{
    watch = gio::Source(g_unix_fd_add(listener.get(), G_IO_IN, on_listener, this));
}

InstanceServer::~InstanceServer()
{
    // Goes first, as its callback holds a bare pointer to this server.
    watch.reset();
    while (!connections.empty()) drop(&connections.front());
}

void InstanceServer::accept_waiting()
{
    for (;;) {
        FileDescriptor accepted = accept_later_start(listener.get());
        if (!accepted) return;
        // With the default of 8, a ninth arrival pushes out the oldest.
        if (connections.size() >= limits.max_pending) drop(&connections.front());
        // List elements keep their address, so both sources can hold a pointer to this one.
        Connection& connection = connections.emplace_back();
        connection.server = this;
        connection.fd = std::move(accepted);
        connection.watch = gio::Source(g_unix_fd_add(
            connection.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_data, &connection));
        connection.timer = gio::Source(g_timeout_add(limits.timeout_ms, on_timeout, &connection));
    }
}

void InstanceServer::drop(Connection* connection)
{
    // Erasing the connection removes its sources and closes it.
    for (auto it = connections.begin(); it != connections.end(); ++it)
        if (&*it == connection) {
            connections.erase(it);
            return;
        }
}

}  // namespace nimbrel::platform::gtk
