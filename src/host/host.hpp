#pragma once

#include "bridge/background_calls.hpp"
#include "bridge/protocol.hpp"
#include "port/port.hpp"
#include "state/app.hpp"

namespace nimbrel::host {

using state::App;
using state::AppState;

// The host as the desktop sees it: it answers the pages' commands, the tray and a
// second start, all on the thread that owns the windows.
class Host final : public platform::HostEvents {
public:
    Host(AppState& state, platform::Desktop& desktop, platform::Services& services);

    // Creates the hidden main window, then runs the setup step: tray and menu, the hidden
    // pie window, one orb per hub, and the settings window on a first run. Fails only
    // when the main window or the tray cannot be made.
    Result<void> start(bool first_run);

    std::string on_page_message(const platform::PageMessage& message) override;
    void on_file_drop(std::string_view label, const platform::FileDrop& drop) override;
    std::string page_script(std::string_view label, std::string_view channel,
                            const platform::PageFacts& facts) const override;
    std::string event_message(std::string_view name, std::string_view payload_json) const override;
    void on_tray_item(std::string_view item_id) override;
    void on_tray_secondary_activation() override;
    void on_second_start() override;
    void on_quit_request() override;
    void on_shortcut_pressed(std::string_view hub_id) override;
    void on_close_requested(std::string_view label) override;
    void on_monitors_changed() override;
    void on_shortcut_route_changed() override;
    Result<std::string> hub_asked_by_later_start(std::string_view name_or_id) const override;

private:
    AppState& m_state;
    platform::Desktop& m_desktop;
    platform::Services& m_services;
    bridge::PageProtocol m_protocol;
    // After the protocol, so it goes first: its calls answer through the protocol.
    bridge::BackgroundCalls m_background;
};

}  // namespace nimbrel::host
