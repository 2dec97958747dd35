#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace nimbrel::sim {

// Runs the real host on the scripted desktop, one JSON line in, the answering lines out.
class Simulator {
public:
    explicit Simulator(platform::Services& services) : m_services(services) {}

    // Every line this input produces, in order: the events a call broadcast, then its answer.
    std::vector<std::string> handle_line(std::string_view line);

    // Set once the tray's Quit has asked the program to end.
    std::optional<int> exit_code() const { return m_desktop.exit_code; }

private:
    std::string handle_sim(const config::Json& request);
    Result<void> start();
    config::Json windows() const;

    platform::Services& m_services;
    platform::FakeDesktop m_desktop;
    std::unique_ptr<state::AppState> m_state;
    std::unique_ptr<host::Host> m_host;
};

}  // namespace nimbrel::sim
