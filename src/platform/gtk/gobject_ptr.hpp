#pragma once

// The backend holds its GLib handles with the same owners the Linux services use.

#include "platform/linux/glib_handles.hpp"

namespace nimbrel::platform::gtk {

template <typename T>
using GObjectPtr = gio::ObjectRef<T>;
using GCharPtr = gio::OwnedChars;

}  // namespace nimbrel::platform::gtk
