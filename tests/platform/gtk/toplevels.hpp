#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "support/handle.hpp"

namespace nimbrel::platform::gtk {

// This process's toplevel window with the given title, or none.
inline GtkWindow* toplevel(std::string_view title)
{
    GtkWindow* found = nullptr;
    const Handle<GList*, g_list_free> windows(gtk_window_list_toplevels());
    for (GList* w = windows.get(); w; w = w->next)
        if (const char* t = gtk_window_get_title(GTK_WINDOW(w->data)); t && title == t) found = GTK_WINDOW(w->data);
    return found;
}

}  // namespace nimbrel::platform::gtk
