#include "host/host.hpp"

#include "bridge/commands.hpp"
#include "bridge/injected_script.hpp"
#include "bridge/page_messages.hpp"
#include "host/asked_hub.hpp"
#include "host/setup.hpp"
#include "hubs/hub_shortcuts.hpp"
#include "placement/monitor_changes.hpp"
#include "placement/pie_window.hpp"
#include "placement/settings_window.hpp"
#include "support/ignore.hpp"

namespace nimbrel::host {
namespace {

// The hidden window every program has from its start; its page renders nothing.
platform::WindowSpec main_window_spec()
{
    platform::WindowSpec window_spec;
    window_spec.label = "main";
    window_spec.title = "Nimbrel";
    window_spec.inner_width = 1;
    window_spec.inner_height = 1;
    window_spec.resizable = true;
    window_spec.visible = false;
    window_spec.take_focus = true;
    window_spec.file_drops = true;
    // Its page shows nothing, so it gives the start to the orbs' pages.
    window_spec.hidden_page_delay = main_page_after_start;
    return window_spec;
}

}  // namespace

// The function given to m_protocol captures this, so the host must stay at one address for as long
// as the protocol may call it.
Host::Host(AppState& state, platform::Desktop& desktop, platform::Services& services)
    : m_state(state),
      m_desktop(desktop),
      m_services(services),
      m_protocol(desktop,
                 [this](std::string_view name, const config::Json& args) {
                     App app{m_state, m_desktop, m_services};
                     return bridge::dispatch(app, name, args);
                 }),
      m_background(desktop, {services, state.icon_memo()}, {})
{
    // Hands over the address of a member, so m_background must be alive whenever the protocol uses
    // it.
    m_protocol.run_in_background(&m_background);
}

Result<void> Host::start(bool first_run)
{
    // The main window comes first: if it cannot be created, setup does not run and the error is
    // returned.
    NIMBREL_CHECK(m_desktop.create_window(main_window_spec()));
    App app{m_state, m_desktop, m_services};
    return run_setup(app, first_run);
}

std::string Host::on_page_message(const platform::PageMessage& message)
{
    return m_protocol.handle(message);
}

// The drop goes only to the window with this label, as a message built by the bridge.
void Host::on_file_drop(std::string_view label, const platform::FileDrop& drop)
{
    ignore(m_desktop.deliver(label, bridge::drop_message(drop)), "a window closed during the drag hears nothing");
}

std::string Host::page_script(std::string_view label, std::string_view channel, const platform::PageFacts& facts) const
{
    return bridge::injected_script(label, channel, facts);
}

std::string Host::event_message(std::string_view name, std::string_view payload_json) const
{
    return bridge::event_message(name, payload_json);
}

void Host::on_tray_item(std::string_view item_id)
{
    App app{m_state, m_desktop, m_services};
    run_tray_item(app, item_id);
}

void Host::on_tray_secondary_activation()
{
    App app{m_state, m_desktop, m_services};
    ignore(placement::open_settings(app), "a second start or the tray may ask again");
}

// Shares the tray's path, so a change to what secondary activation does also changes what a second
// start does.
void Host::on_second_start()
{
    on_tray_secondary_activation();
}

void Host::on_quit_request()
{
    App app{m_state, m_desktop, m_services};
    quit(app);
}

// hub_id may name a hub that has since been deleted; the failed opening ends here and the caller
// is not told.
void Host::on_shortcut_pressed(std::string_view hub_id)
{
    App app{m_state, m_desktop, m_services};
    ignore(hubs::open_pie_by_shortcut(app, hub_id), "a hub deleted a moment ago has no pie to open");
}

void Host::on_shortcut_route_changed()
{
    // The settings page tells the user how shortcuts work here; it asks again.
    ignore(m_desktop.broadcast("host-info-changed", "null"), "the settings page asks again when it next opens");
}

Result<std::string> Host::hub_asked_by_later_start(std::string_view name_or_id) const
{
    return asked_hub(m_state.snapshot_config(), name_or_id);
}

}  // namespace nimbrel::host

namespace nimbrel::host {

void Host::on_close_requested(std::string_view label)
{
    App app{m_state, m_desktop, m_services};
    // The pie closes as its own page closes it: hidden, ready for the next opening.
    if (label == placement::pie_label) placement::close_pie(app);
}

void Host::on_monitors_changed()
{
    App app{m_state, m_desktop, m_services};
    // Only windows move: the hubs' stored places stay, so the settings page, which shows
    // none of this, hears nothing, and the file is not written.
    placement::follow_monitors(app);
}

}  // namespace nimbrel::host
