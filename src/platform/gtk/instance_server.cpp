#include "platform/gtk/instance_server.hpp"

#include <glib-unix.h>

namespace nimbrel::platform::gtk {

namespace {

gboolean on_ready(gint fd, GIOCondition, gpointer data)
{
    auto* server = static_cast<InstanceServer*>(data);
    if (answer_later_start(fd)) server->on_later_start();
    return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceServer::InstanceServer(int listener_fd, std::function<void()> callback)
    : listener(listener_fd), on_later_start(std::move(callback))
{
    watch = g_unix_fd_add(listener.get(), G_IO_IN, on_ready, this);
}

InstanceServer::~InstanceServer()
{
    if (watch) g_source_remove(watch);
}

}  // namespace nimbrel::platform::gtk
