#pragma once

// The page's way to the host on WebKitGTK: the host's injected script with this
// backend's channel, one WebKit script message handler with reply per window, and
// evaluated calls of window.__nimbrel.deliver for the host's messages. What the bytes
// mean is the core's (HostEvents in port/port.hpp).

#include <string>
#include <string_view>

#include "port/port.hpp"

namespace nimbrel::platform::gtk {

// A fresh secret for one window. The injected script, which runs in the window's top
// document only, puts it before every request; WebKit offers the message handler to
// every frame but cannot say which one sent a message, so a request without it did
// not come from the top document.
std::string new_frame_key();

// This backend's channel for the injected script, carrying the window's key.
std::string channel_script(std::string_view frame_key);

// What pages on this renderer know of it: with acceleration off the orbs' endless glow
// leaves smears and keeps every orb repainting (see docs/performance.md), so the page
// holds such animations still here.
inline constexpr PageFacts page_facts{.idle_animations = IdleAnimations::held};

// The request text without the key, and whether the key was there.
struct Received {
    std::string_view text;
    bool top_frame = false;
};
Received strip_frame_key(std::string_view message, std::string_view frame_key);

}  // namespace nimbrel::platform::gtk
