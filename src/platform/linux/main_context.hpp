#pragma once

#include <functional>

namespace nimbrel::platform::gio {

// Runs `work` on the thread that runs GLib's default main context and waits for it:
// GTK and GDK (the icon theme, the display's launch context) belong to that thread,
// while the services may be called from any. Without a running loop it runs here.
void run_on_main_context(const std::function<void()>& work);

}  // namespace nimbrel::platform::gio
