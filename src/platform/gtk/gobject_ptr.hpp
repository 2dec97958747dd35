#pragma once

// The backend's owners: the GObject reference, and one Handle (support/handle.hpp) per
// kind of C handle GTK, cairo and WebKit hand out. The GLib ones are shared with the
// Linux services.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/glib_handles.hpp"
#include "support/handle.hpp"

namespace nimbrel::platform::gtk {

template <typename T>
using GObjectPtr = gio::ObjectRef<T>;
using GCharPtr = gio::OwnedChars;
using GStrvPtr = gio::OwnedStrv;
using MainLoopPtr = gio::OwnedMainLoop;
using GErrorPtr = gio::OwnedError;
// A timeout, idle or watch; a callback that answers G_SOURCE_REMOVE calls release().
using SourceId = gio::Source;
// A signal handler; the object it is connected to must outlive the holder.
using SignalHandler = gio::Signal;
using gio::connect;

using CairoSurfacePtr = Handle<cairo_surface_t*, cairo_surface_destroy>;
using CairoContextPtr = Handle<cairo_t*, cairo_destroy>;
using CairoRegionPtr = Handle<cairo_region_t*, cairo_region_destroy>;
using TargetListPtr = Handle<GtkTargetList*, gtk_target_list_unref>;
using UserScriptPtr = Handle<WebKitUserScript*, webkit_user_script_unref>;
using MemoryPressurePtr = Handle<WebKitMemoryPressureSettings*, webkit_memory_pressure_settings_free>;
using UserStyleSheetPtr = Handle<WebKitUserStyleSheet*, webkit_user_style_sheet_unref>;
// Held with a full reference (g_variant_ref_sink), never a floating one.
using VariantPtr = Handle<GVariant*, g_variant_unref>;

}  // namespace nimbrel::platform::gtk
