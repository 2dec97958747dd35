#pragma once

// The host as a backend test needs it: the texts the core forms for pages and, once
// attached to a desktop, the core's page protocol with the test's own commands in
// place of the program's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/injected_script.hpp"
#include "bridge/page_messages.hpp"
#include "bridge/protocol.hpp"
#include "port/port.hpp"

namespace nimbrel::doubles {

class HostStandIn : public platform::HostEvents {
public:
    // Hears `desktop`'s pages and runs their commands with `run`.
    void attach(platform::Desktop& desktop, bridge::PageProtocol::Invoke run)
    {
        m_desktop = &desktop;
        m_protocol = std::make_unique<bridge::PageProtocol>(desktop, std::move(run));
    }
    void detach()
    {
        m_protocol.reset();
        m_desktop = nullptr;
    }

    std::string on_page_message(const platform::PageMessage& message) override
    {
        if (!m_protocol) return bridge::error_answer(bridge::leading_id(message.text), "This test runs no commands");
        return m_protocol->handle(message);
    }
    void on_file_drop(std::string_view label, const platform::FileDrop& drop) override
    {
        if (m_desktop) (void)m_desktop->deliver(label, bridge::drop_message(drop));
    }
    std::string page_script(std::string_view label, std::string_view channel,
                            const platform::PageFacts& facts) const override
    {
        return bridge::injected_script(label, channel, facts);
    }
    std::string event_message(std::string_view name, std::string_view payload_json) const override
    {
        return bridge::event_message(name, payload_json);
    }
    void on_tray_item(std::string_view) override {}
    void on_tray_secondary_activation() override {}
    void on_second_start() override {}
    void on_quit_request() override {}
    void on_close_requested(std::string_view label) override { close_requests.emplace_back(label); }
    void on_monitors_changed() override { ++monitor_changes; }
    void on_shortcut_route_changed() override {}
    int monitor_changes = 0;                  // how often the desktop said the monitors changed
    std::vector<std::string> close_requests;  // in the order the desktop reported them
    void on_shortcut_pressed(std::string_view hub_id) override
    {
        if (m_pressed) m_pressed(hub_id);
    }
    // Knows the hubs `known` names (their ids are the names here).
    Result<std::string> hub_asked_by_later_start(std::string_view name_or_id) const override
    {
        for (const auto& name : known_hubs)
            if (name == name_or_id) return name;
        return error(ErrorKind::not_found, "no such hub");
    }
    std::vector<std::string> known_hubs;
    // What a press of a hub's shortcut does in this test.
    void when_pressed(std::function<void(std::string_view)> pressed) { m_pressed = std::move(pressed); }

private:
    platform::Desktop* m_desktop = nullptr;
    std::unique_ptr<bridge::PageProtocol> m_protocol;
    std::function<void(std::string_view)> m_pressed;
};

}  // namespace nimbrel::doubles
