#pragma once

#include <cstdint>

#include "bridge/later_answer.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// What every later answer shares with the protocol that promised it.
struct LaterAnswer::Outbox {
    platform::Desktop* desktop = nullptr;  // none once the protocol is gone
    std::uint64_t last_id = 0;
};

}  // namespace nimbrel::bridge
