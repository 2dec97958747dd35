#pragma once

#include "state/app_state.hpp"
#include "port/port.hpp"

namespace nimbrel::state {

// What every host operation works with: the shared state and the operating system.
struct App {
    AppState& state;
    platform::Desktop& desktop;
    platform::Services& services;
};

}  // namespace nimbrel::state
