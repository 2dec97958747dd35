// A Wayland session runs the program natively only where the compositor lets it place
// its orbs (layer surfaces): an ordinary Wayland window cannot choose where it stands,
// and Xwayland at least can ask. GNOME offers no layer surfaces; there Xwayland stays.
#include "platform/gtk/display_choice.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/gtk/wayland_handles.hpp"
#include "support/handle.hpp"

namespace nimbrel::platform::gtk {
namespace {

void disconnect(wl_display* display)
{
    wl_display_disconnect(display);
}
using OwnedDisplay = Handle<wl_display*, disconnect>;

constexpr const char* layer_shell_interface = "zwlr_layer_shell_v1";

// Asks the compositor once, on a connection of its own, whether it announces the
// protocol; GTK opens its own connection afterwards.
bool compositor_offers_layer_shell()
{
    const OwnedDisplay display(wl_display_connect(nullptr));
    if (!display) return false;
    const OwnedRegistry registry(wl_display_get_registry(display.get()));
    bool offered = false;
    static constexpr wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, layer_shell_interface) == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry.get(), &listener, &offered);
    if (wl_display_roundtrip(display.get()) < 0) return false;
    return offered;
}

}  // namespace

bool session_is_wayland()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && *type) return std::string_view(type) == "wayland";
    // Started outside a login session (a terminal of a nested compositor): what it offers.
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

DisplayBackend choose_display_backend()
{
    return session_is_wayland() && compositor_offers_layer_shell() ? DisplayBackend::wayland : DisplayBackend::x11;
}

const char* gdk_backend_name(DisplayBackend backend)
{
    return backend == DisplayBackend::wayland ? "wayland" : "x11";
}

}  // namespace nimbrel::platform::gtk
