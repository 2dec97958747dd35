#pragma once

#include <gio/gio.h>

#include <span>

#include "platform/linux/glib_handles.hpp"
#include "port/port.hpp"

namespace nimbrel::platform {

// What the Linux services borrow from the toolkit that shows the display: pictures from
// its icon theme and the launch context that carries its startup notification. Both are
// asked for on the main context's thread. The GTK program lends its own
// (platform/gtk/gtk_toolkit.hpp); services without one draw no icons and launch plainly.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    // The first of `candidates` the icon theme can draw.
    virtual Result<RgbaImage> draw_icon(std::span<const gio::ObjectRef<GIcon>> candidates) = 0;
    virtual gio::ObjectRef<GAppLaunchContext> launch_context() = 0;
};

}  // namespace nimbrel::platform
