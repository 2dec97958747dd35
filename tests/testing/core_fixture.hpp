#pragma once

#include <gtest/gtest.h>

#include "bridge/commands.hpp"
#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "placement/orb_windows.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_services.hpp"
#include "state/app.hpp"
#include "testing/temp_folder.hpp"

namespace nimbrel::testing {

// A command's answer as the page reads it: its compact JSON, or the error's text.
struct Answer {
    bool ok = false;
    std::string text;
    ErrorKind kind = ErrorKind::failed;  // of an error
};

// Runs one command with arguments written as JSON, as a page's invoke runs it.
inline Answer run_command(state::App& app, std::string_view name, std::string_view args_json)
{
    const auto args = config::read_json(args_json);
    EXPECT_TRUE(args) << "arguments a page could not send: " << args_json;
    if (!args) return {};
    const auto result = bridge::dispatch(app, name, *args);
    if (!result) return {false, result.error(), result.kind()};
    return {true, config::write_json(*result, config::Layout::compact)};
}

// The core on the scripted desktop: its state, its command table and the operations
// below it, with the data folder in a temporary folder. A call runs a command as the
// command table runs it, without the page protocol or a host::Host around it; tests of
// those make a host of their own over the same state and desktop.
class CoreFixture : public ::testing::Test {
protected:
    TempFolder root;
    platform::FakeServices services{root.path()};
    platform::FakeDesktop desktop;
    state::AppState state{config::AppConfig{}};
    state::App app{state, desktop, services};

    static config::Hub hub(std::string id, double x = 0.5, double y = 0.5, std::uint32_t monitor = 0)
    {
        config::Hub made;
        made.id = std::move(id);
        made.name = "Hub " + made.id;
        made.x = x;
        made.y = y;
        made.monitor = monitor;
        return made;
    }

    void set_hubs(std::vector<config::Hub> hubs)
    {
        ASSERT_TRUE(state.change_config([&](config::AppConfig& config) {
            config.hubs = std::move(hubs);
            return success();
        }));
    }

    // A one-monitor desktop, or any other, in physical pixels.
    void set_monitors(std::vector<platform::FakeDesktop::Monitor> monitors, std::size_t primary = 0)
    {
        desktop.set_monitors(std::move(monitors), primary);
    }

    Answer call(std::string_view name, std::string_view args = "{}") { return run_command(app, name, args); }

    platform::PixelPoint position_of(const std::string& label) const { return desktop.window(label)->position; }

    std::string file_text() const { return read_file(root.path() / "Nimbrel" / "config.json"); }

    std::vector<std::string> event_names() const
    {
        std::vector<std::string> names;
        for (const auto& sent : desktop.broadcasts) names.push_back(sent.event);
        return names;
    }
};

}  // namespace nimbrel::testing
