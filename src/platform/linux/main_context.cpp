/*
 * Runs a callback on the thread that owns GLib's default main context, directly if this thread can
 * acquire the context, else by queueing it there and waiting.
 */
#include "platform/linux/main_context.hpp"

#include <glib.h>

#include <future>

namespace nimbrel::platform::gio {

void run_on_main_context(const std::function<void()>& work)
{
    GMainContext* context = g_main_context_default();
    // Already its thread, or no thread runs it: nothing to wait for.
    if (g_main_context_acquire(context)) {
        work();
        g_main_context_release(context);
        return;
    }
    // Lives on this stack; the wait below keeps it valid while the other thread uses it.
    struct Call {
        const std::function<void()>* work;
        std::promise<void> done;
    } call{&work, {}};
    auto finished = call.done.get_future();
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
            auto* waiting = static_cast<Call*>(data);
            (*waiting->work)();
            // Nothing may touch the call after this, since the waiting thread can return at once.
            waiting->done.set_value();
            return G_SOURCE_REMOVE;
        },
        &call);
    finished.wait();
}

}  // namespace nimbrel::platform::gio
