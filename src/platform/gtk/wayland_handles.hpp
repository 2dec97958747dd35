#pragma once

// Owners of the Wayland client objects the GTK desktop asks the compositor for itself.
#include <wayland-client.h>

#include "support/handle.hpp"

namespace nimbrel::platform::gtk {

inline void destroy_registry(wl_registry* registry)
{
    wl_registry_destroy(registry);
}
using OwnedRegistry = Handle<wl_registry*, destroy_registry>;

}  // namespace nimbrel::platform::gtk
