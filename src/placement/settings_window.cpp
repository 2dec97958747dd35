/*
 * Shows and focuses the settings window when the desktop already knows its label, and creates it
 * visible and focused otherwise.
 */
#include "placement/settings_window.hpp"
#include "support/ignore.hpp"
#include "support/product.hpp"
#include "support/texts.hpp"

namespace nimbrel::placement {

Result<void> open_settings(state::App& app)
{
    constexpr const char* label = product::windows_settings;
    if (app.desktop.has_window(label)) {
        // Both results are dropped, so only a failed creation ever reaches the caller as an error.
        ignore(app.desktop.show_window(label), "a window that cannot be shown has nothing to answer");
        ignore(app.desktop.focus_window(label), "focus is the window manager's to give");
        return success();
    }
    platform::WindowSpec window_spec;
    window_spec.label = label;
    window_spec.title = tr("Nimbrel Settings");
    window_spec.inner_width = product::settings_width;
    window_spec.inner_height = product::settings_height;
    window_spec.decorations = true;
    window_spec.visible = true;
    window_spec.take_focus = true;
    window_spec.taskbar_button = true;
    // Hiding keeps the label in the desktop, so the next call takes the branch above.
    window_spec.close_rule = platform::CloseRule::hide;
    return app.desktop.create_window(window_spec);
}

}  // namespace nimbrel::placement
