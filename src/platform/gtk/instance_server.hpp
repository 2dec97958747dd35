#pragma once

// Serves the single-instance socket from the event loop without ever waiting on it:
// every connection is read as its bytes arrive, one that stays silent is dropped after
// a short time, and only a few are kept at once, so idle or stuck clients cannot hold
// up the windows or keep a real later start out.

#include <glib.h>

#include <functional>
#include <list>
#include <string>

#include "platform/linux/glib_handles.hpp"
#include "platform/posix/single_instance.hpp"

namespace nimbrel::platform::gtk {

struct InstanceServer {
    struct Limits {
        guint timeout_ms = 1000;      // a later start writes its request at once
        std::size_t max_pending = 8;  // beyond this the oldest waiting connection goes
    };
    // Whether a later start's request is granted and, if so, what to do once that start
    // has its answer (so that it ends without waiting for windows to be made).
    using Granted = std::function<void()>;
    using Handler = std::function<Result<Granted>(const LaterStartRequest&)>;
    InstanceServer(int listener_fd, Handler on_later_start, Limits limits);
    InstanceServer(int listener_fd, Handler on_later_start)
        : InstanceServer(listener_fd, std::move(on_later_start), Limits{})
    {
    }
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    struct Connection {
        InstanceServer* server = nullptr;
        FileDescriptor fd;
        std::string received;
        gio::Source watch;
        gio::Source timer;
    };

    std::size_t pending() const { return connections.size(); }
    void accept_waiting();
    void drop(Connection* connection);

    FileDescriptor listener;
    Handler on_later_start;
    Limits limits;
    std::list<Connection> connections;  // oldest first
    gio::Source watch;
};

}  // namespace nimbrel::platform::gtk
