#pragma once

// The page's way to the host on WebKitGTK: the shared injected script with this
// backend's channel, one WebKit script message handler with reply per window, and
// evaluated calls of window.__nimbrel.deliver for the host's messages. What the bytes
// mean is the core's (bridge/protocol.hpp).

#include <string>
#include <string_view>

namespace nimbrel::platform::gtk {

// A fresh secret for one window. The injected script, which runs in the window's top
// document only, puts it before every request; WebKit offers the message handler to
// every frame but cannot say which one sent a message, so a request without it did
// not come from the top document.
std::string new_frame_key();

// The script that defines window.__nimbrel for the window labelled `label`.
std::string transport_script(std::string_view label, std::string_view frame_key);

// The request text without the key, and whether the key was there.
struct Received {
    std::string_view text;
    bool top_frame = false;
};
Received strip_frame_key(std::string_view message, std::string_view frame_key);

}  // namespace nimbrel::platform::gtk
