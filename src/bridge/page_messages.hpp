#pragma once

// Every message the host sends a page (docs/transport.md), written with the project's
// one JSON writer. Text that is not UTF-8 (a path, a system's message) shows U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/json_text.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// The number the injected script gave a request; none when the request could not be
// read far enough to find it.
using RequestId = std::optional<std::uint64_t>;

// The id a request's text starts with, as the injected script writes it, so that even a
// request that cannot be read is answered to the right call.
RequestId leading_id(std::string_view request_text);

// The one answer every request gets: a value, an error text, or word that the answer
// comes later as the later answer `later`.
std::string value_answer(RequestId id, const config::Json& value);
std::string error_answer(RequestId id, std::string_view error_text);
std::string later_reply(RequestId id, std::uint64_t later);
// The later answer `later` itself.
std::string later_value_answer(std::uint64_t later, const config::Json& value);
std::string later_error_answer(std::uint64_t later, std::string_view error_text);

// An event for every page; the payload comes written already (none: null).
std::string event_message(std::string_view name, std::string_view payload_json);
// Files dragged over a window; the paths go with enter and drop only.
std::string drop_message(const platform::FileDrop& drop);

}  // namespace nimbrel::bridge
