#pragma once

// The page's way to the host: a script injected before the page's own scripts defines
// window.__nimbrel; its requests come back through one WebKit script message handler
// with reply, one answer per request (docs/transport.md).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/port.hpp"

namespace nimbrel::platform::gtk {

// The script that defines window.__nimbrel for the window labelled `label`.
std::string transport_script(std::string_view label);

// One request as the page sends it: {"kind": ..., "body": ...}.
struct PageRequest {
    std::string kind;       // "invoke", "dialog", "autostart"
    std::string body_json;  // the body as JSON text ("null" when absent)
};
Result<PageRequest> parse_page_request(std::string_view text);

// For "invoke": the command name and its arguments as JSON text ("{}" when absent).
struct Invocation {
    std::string command;
    std::string args_json;
};
Result<Invocation> parse_invocation(std::string_view body_json);

// The reply text the injected script turns into a resolved or rejected promise.
std::string reply_value(std::string_view value_json);
std::string reply_error(std::string_view text);
// The reply to a request whose answer comes later, as {"type":"answer","id":id,...}
// through deliver(); the injected script settles the request's promise with it.
std::string reply_later(std::uint64_t id);

}  // namespace nimbrel::platform::gtk
