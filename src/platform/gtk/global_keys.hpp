#pragma once

// Global key combinations: through Keybinder (a passive key grab on the X root window) in
// an X11 session, through the desktop's portal in a Wayland one; the same press from a
// later start (`--open-hub`); and the focus handed back to the window that had it once a
// pie they opened closes.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gtk_desktop.hpp"

namespace nimbrel::platform::gtk {

// The accelerator Keybinder grabs for a combination (Ctrl+Alt+W → "<Ctrl><Alt>w"): the
// key is looked up by its place on the keyboard, so the keysym is whatever the current
// layout puts there.
Result<std::string> accelerator_for(const KeyCombination& combination);

class GlobalKeys {
public:
    explicit GlobalKeys(GtkDesktop::Native& desktop);
    ~GlobalKeys();
    GlobalKeys(const GlobalKeys&) = delete;
    GlobalKeys& operator=(const GlobalKeys&) = delete;

    std::vector<Result<void>> bind(std::span<const KeyBinding> bindings);
    ShortcutRoute route() const;
    // What a press of the hub's combination does, from wherever it came.
    void press_for(std::string hub_id);

    struct Native;

private:
    std::vector<Result<void>> bind_grabs(std::span<const KeyBinding> bindings);
    std::unique_ptr<Native> m;
};

// The desktop's keys, made at the first use.
GlobalKeys& global_keys(GtkDesktop::Native& desktop);

}  // namespace nimbrel::platform::gtk
