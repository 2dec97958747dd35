#pragma once

// Which of GDK's display backends the program runs on, chosen before GTK starts.

namespace nimbrel::platform::gtk {

enum class DisplayBackend {
    x11,      // an X server, or Xwayland where the compositor offers no layer surfaces
    wayland,  // a Wayland session whose compositor offers layer surfaces
};

DisplayBackend choose_display_backend();
// Whether the session is a Wayland one, whichever backend GDK runs on in it.
bool session_is_wayland();
// The name gdk_set_allowed_backends takes.
const char* gdk_backend_name(DisplayBackend backend);

}  // namespace nimbrel::platform::gtk
