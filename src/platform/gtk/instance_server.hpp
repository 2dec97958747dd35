#pragma once

// Watches the single-instance socket from the event loop.

#include <glib.h>

#include <functional>

#include "platform/gtk/single_instance.hpp"

namespace nimbrel::platform::gtk {

struct InstanceServer {
    InstanceServer(int listener_fd, std::function<void()> on_later_start);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    UniqueFd listener;
    std::function<void()> on_later_start;
    guint watch = 0;
};

}  // namespace nimbrel::platform::gtk
