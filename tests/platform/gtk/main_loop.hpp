#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace nimbrel::platform::gtk {

// Runs the event loop until `done` holds or the time is up.
inline bool spin_until(const std::function<bool()>& done, int timeout_ms = 15000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

}  // namespace nimbrel::platform::gtk
