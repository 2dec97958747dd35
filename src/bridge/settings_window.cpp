/*
 * Raises the window labelled "settings" when the desktop has one, ignoring the results of showing
 * and focusing it, and otherwise creates it, so the only failure a caller sees is that of
 * creation.
 */
#include "bridge/settings_window.hpp"

namespace nimbrel::bridge {

Result<void> open_settings(host::App& app)
{
    constexpr const char* label = "settings";
    if (app.desktop.has_window(label)) {
        (void)app.desktop.show_window(label);
        (void)app.desktop.focus_window(label);
        return success();
    }
    platform::WindowSpec spec;
    spec.label = label;
    spec.title = "Nimbrel Settings";
    spec.inner_width = 460;
    spec.inner_height = 680;
    spec.decorations = true;
    spec.visible = true;
    spec.take_focus = true;
    spec.taskbar_button = true;
    spec.close_hides = true;
    return app.desktop.create_window(spec);
}

}  // namespace nimbrel::bridge
