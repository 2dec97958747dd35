#pragma once

#include <string>
#include <string_view>

#include "port/port.hpp"

namespace nimbrel::bridge {

// The script every backend injects before the page's own: it defines window.__nimbrel.
// `channel` is the backend's JavaScript function `(deliver) => post`: it gets the
// script's entry point for the host's messages and gives back `post(text)`, which sends
// one request; a promise it returns settles once the host has taken the request, and
// may carry the host's answer text.
std::string injected_script(std::string_view label, std::string_view channel, const platform::PageFacts& facts);

}  // namespace nimbrel::bridge
