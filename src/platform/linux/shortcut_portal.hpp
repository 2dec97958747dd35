#pragma once

// Global shortcuts on a Wayland desktop, through its portal
// (org.freedesktop.portal.GlobalShortcuts over the session bus): a Wayland client cannot
// grab keys, so it asks the desktop to bind them, and the desktop asks the user to
// confirm (and may let them choose other keys). Everything is asynchronous: nothing here
// waits on the bus, and a portal that is missing or does not answer in time leaves the
// state `unavailable` instead of a stalled program.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/port.hpp"
#include "support/result.hpp"

namespace nimbrel::platform {

// A combination in the form the portal's preferred triggers take (the XDG shortcuts
// specification): modifiers CTRL, ALT, SHIFT, LOGO and the key's keysym on a US layout,
// joined by "+" ("CTRL+ALT+w").
Result<std::string> portal_trigger(const KeyCombination& combination);

class ShortcutPortal {
public:
    enum class State { asking, available, unavailable };

    struct Shortcut {
        std::string id;  // what Activated names it by
        std::string description;
        std::string preferred_trigger;
        bool operator==(const Shortcut&) const = default;
    };

    struct Options {
        std::string app_id;                        // registered first, for a program outside a sandbox
        std::string bus_address;                   // empty: the session bus
        std::chrono::milliseconds patience{3000};  // for each call that shows the user nothing
    };

    // Starts asking at once; `activated` runs on this thread's main context with the id of
    // a shortcut the desktop reports pressed, `changed` whenever the state moves on.
    ShortcutPortal(Options options, std::function<void(std::string_view id)> activated,
                   std::function<void(State)> changed = {});
    ~ShortcutPortal();
    ShortcutPortal(const ShortcutPortal&) = delete;
    ShortcutPortal& operator=(const ShortcutPortal&) = delete;

    State state() const;
    // Why the portal is unavailable, for whoever looks (empty otherwise).
    std::string why_unavailable() const;
    // Replaces every shortcut bound: a portal session binds once, so a new one is made
    // (the old one closed) whenever the list differs from the last. Before the portal has
    // answered, the latest list waits for it.
    void bind(std::vector<Shortcut> shortcuts);

    struct Native;

private:
    std::unique_ptr<Native> m;
};

}  // namespace nimbrel::platform
