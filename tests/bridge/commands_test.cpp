/*
 * Runs the bridge's commands by name with JSON arguments and checks both the reply and what the
 * call left behind. The fixture's `call` returns an ok flag and a text: compact JSON on success, a
 * plain message on failure. Effects are read from the objects the fixture shares with the
 * commands, namely `state`, the scripted `desktop` and the recording `services`. Tests that need
 * another starting point build a second `state::App` over some of those objects and use
 * `run_command` on it.
 */
#include <algorithm>

#include "support/product.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using Commands = nimbrel::testing::CoreFixture;

TEST_F(Commands, UnknownNamesAreRejectedWithTheirName)
{
    // Names must match exactly, case included. The empty name takes the same path, so its message
    // has two spaces in a row: "Command  not found".
    for (const char* name : {"nope", "Get_Config", "GET_CONFIG", ""}) {
        const auto answer = call(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, "Command " + std::string(name) + " not found");
    }
}

TEST_F(Commands, ArgumentsAreReadInOrderAndTyped)
{
    set_hubs({hub("a")});
    // Taken before the refused calls and compared after them, so a command that changed the config
    // before it finished reading its arguments would show up.
    const std::string before = config::write_json(config::to_json(state.snapshot_config()), config::Layout::compact);
    // Arguments are read in a fixed order and the first bad one ends the call: {"accent":7} lacks
    // `dwellMs` and has a mistyped `accent`, yet only `dwellMs` is named. A whole number must also
    // be written as one, so 250.0 and 2.5e2 are refused although their values are whole.
    // 4294967296 is 2^32, one more than an unsigned 32-bit monitor number can hold.
    const struct {
        const char* command;
        const char* args;
        const char* rejection_starts;  // nullptr: accepted
    } cases[] = {
        {"save_settings", R"({"dwellMs":250.5,"accent":"x"})", "invalid args `dwellMs` for command `save_settings`: "},
        {"save_settings", R"({"dwellMs":250.0,"accent":"x"})", "invalid args `dwellMs` for command `save_settings`: "},
        {"save_settings", R"({"dwellMs":2.5e2,"accent":"x"})", "invalid args `dwellMs` for command `save_settings`: "},
        {"save_settings", R"({"dwellMs":-1,"accent":"x"})", "invalid args `dwellMs` for command `save_settings`: "},
        {"save_settings", R"({"accent":7})",
         "invalid args `dwellMs` for command `save_settings`: command save_settings missing required key dwellMs"},
        {"save_settings", R"({"dwellMs":250,"accent":7})", "invalid args `accent` for command `save_settings`: "},
        {"rename_hub", R"({"name":"x"})",
         "invalid args `id` for command `rename_hub`: command rename_hub missing required key id"},
        {"open_pie", R"({"id":"a","edit":1})", "invalid args `edit` for command `open_pie`: "},
        {"open_pie", R"({"id":"a","edit":false,"openedBy":"finger"})",
         "invalid args `openedBy` for command `open_pie`: expected pointer, touch, pen or keyboard, found \"finger\""},
        {"open_pie", R"({"id":"a","edit":false,"openedBy":1})", "invalid args `openedBy` for command `open_pie`: "},
        {"move_hub", R"({"id":"a","x":0.5,"y":0.5,"monitor":4294967296})",
         "invalid args `monitor` for command `move_hub`: "},
        {"move_hub", R"({"id":"a","x":"0.5","y":0.5,"monitor":0})", "invalid args `x` for command `move_hub`: "},
        {"set_hub_items", R"({"id":"a","items":[{"type":"link","id":"1","name":"n","path":"p"}]})",
         "invalid args `items` for command `set_hub_items`: "},
        {"set_hub_items", R"({"id":"a","items":{}})", "invalid args `items` for command `set_hub_items`: "},
        {"drag_orb", "[]", "invalid args `id` for command `drag_orb`: command drag_orb missing required key id"},
    };
    for (const auto& c : cases) {
        const auto answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command << " " << c.args;
        // With position 0, `rfind` can match only at the very start, which makes this a
        // starts-with test. The end of the message may vary.
        EXPECT_EQ(answer.text.rfind(c.rejection_starts, 0), 0u) << answer.text;
    }
    EXPECT_EQ(config::write_json(config::to_json(state.snapshot_config()), config::Layout::compact), before);
    EXPECT_TRUE(desktop.broadcasts.empty());
    // Keys the command does not know, such as `extra`, are ignored and do not cause a refusal.
    EXPECT_TRUE(call("save_settings", R"({"dwellMs":250,"accent":"x","extra":1})").ok);
    // A coordinate may be written as a whole number: `x` is 1 here, while the string "0.5" was
    // refused above.
    EXPECT_TRUE(call("move_hub", R"({"id":"a","x":1,"y":0.5,"monitor":0})").ok);
    // The opener is optional: absent or null is the pointer.
    for (const char* args :
         {R"({"id":"a","edit":false,"openedBy":null})", R"({"id":"a","edit":false,"openedBy":"pen"})"})
        EXPECT_TRUE(call("open_pie", args).ok) << args;
    // The pen call ran last, so the session must carry its opener and not the one from the earlier
    // call with null.
    EXPECT_EQ(state.pie_session()->opened_by, state::OpenedBy::pen);
}

TEST_F(Commands, SimpleAnswers)
{
    set_hubs({hub("a")});
    // Replies are JSON text, so the number comes back as the characters 12, and a command with
    // nothing to return answers null.
    EXPECT_EQ(call("max_per_ring").text, "12");
    EXPECT_EQ(call("get_pie_session").text, "null");
    EXPECT_EQ(call("close_pie").text, "null");
    const auto config = call("get_config");
    ASSERT_TRUE(config.ok);
    EXPECT_EQ(config.text, config::write_json(config::to_json(state.snapshot_config()), config::Layout::compact));
}

TEST_F(Commands, SettingsWindowIsMadeOnceAndOnlyHiddenWhenClosed)
{
    EXPECT_EQ(call("open_settings").text, "null");
    EXPECT_EQ(call("open_settings").text, "null");
    // Both calls succeed but only one may create a window; the second has to reuse the first
    // one's.
    EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "create_window settings"), 1);
    const auto* settings = desktop.window("settings");
    EXPECT_EQ(settings->window_spec.title, "Nimbrel Settings");
    EXPECT_EQ(settings->size, (platform::PixelSize{460, 680}));
    EXPECT_TRUE(settings->window_spec.taskbar_button);
    // A close by the user must leave the window in existence and merely hide it, so that the next
    // `open_settings` can show and focus the same one.
    desktop.user_close("settings");
    ASSERT_TRUE(desktop.has_window("settings"));
    EXPECT_FALSE(desktop.window("settings")->visible);
    EXPECT_TRUE(call("open_settings").ok);
    EXPECT_TRUE(desktop.window("settings")->visible);
    EXPECT_TRUE(desktop.window("settings")->focused);

    // This desktop has no settings window yet, so the command is forced into `create_window`,
    // which is set to fail. The desktop's error text must come out as the reply unchanged.
    platform::FakeDesktop broken;
    broken.fail("create_window");
    state::App bare{state, broken, services};
    EXPECT_EQ(nimbrel::testing::run_command(bare, "open_settings", "{}").text, "create_window failed");
}

// The page's list of commands (views/product.json) and the host's table name the same
// commands, each once.
TEST_F(Commands, TheTableHoldsEveryCommandThePageKnows)
{
    std::vector<std::string> names;
    for (const auto& command : bridge::command_table()) names.push_back(command.name);
    // Sorting serves both checks below: `adjacent_find` sees duplicates only when they are
    // neighbours, and the comparison with the page's list must not depend on the order of either.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name twice in the table";
    std::vector<std::string> page(product::commands.begin(), product::commands.end());
    std::sort(page.begin(), page.end());
    EXPECT_EQ(names, page);
}

TEST_F(Commands, ShellCommandsReachTheServices)
{
    EXPECT_EQ(call("launch_path").text,
              "invalid args `path` for command `launch_path`: command launch_path missing required key path");
    // A call refused for its arguments must not get as far as the services.
    EXPECT_TRUE(services.launched.empty());
    EXPECT_EQ(call("launch_path", R"({"path":"/x y"})").text, "null");
    EXPECT_EQ(services.launched, std::vector<std::string>{"/x y"});
    services.fail("launch");
    EXPECT_EQ(call("launch_path", R"({"path":"/x y"})").text, "Could not launch /x y");

    // The raw string holds JSON escapes, so the path that arrives has single backslashes. The name
    // is the last part without its extension, Mail, and this is expected on Linux too, where a
    // backslash is no path separator.
    const auto entry = call("shortcut_meta", R"({"path":"C:\\Users\\me\\Mail.lnk"})");
    ASSERT_TRUE(entry.ok) << entry.text;
    const auto item = config::read_json(entry.text).value();
    EXPECT_EQ(item["type"], "shortcut");
    EXPECT_EQ(item["name"], "Mail");
    EXPECT_TRUE(item["icon"].is_null());
    // A path of nothing but spaces counts as empty.
    EXPECT_EQ(call("shortcut_meta", R"({"path":"  "})").text, "Empty path");

    // A file that does not exist still gets an icon. The expected text starts with a quote because
    // the reply is a JSON string.
    const auto icon = call("get_icon", R"({"path":"/no/such/file"})");
    EXPECT_EQ(icon.text.rfind("\"data:image/png;base64,", 0), 0u) << icon.text;
    EXPECT_EQ(call("open_config_folder").text, "null");
    EXPECT_EQ(services.opened_folders.size(), 1u);
}

TEST_F(Commands, HostInfoTellsThePlatformTheTrayAndASetAsideFile)
{
#ifdef _WIN32
    const std::string os_name = "windows";
#else
    const std::string os_name = "linux";
#endif
    // The whole reply is compared as text, so the order of its keys is part of what is checked.
    EXPECT_EQ(call("get_host_info").text,
              R"({"platform":")" + os_name + R"(","trayShown":false,"shortcuts":"grabbed","setAside":null})")
        << "no tray installed yet";
    ASSERT_TRUE(desktop.install_tray(platform::TrayMenu{}));
    EXPECT_EQ(call("get_host_info").text,
              R"({"platform":")" + os_name + R"(","trayShown":true,"shortcuts":"grabbed","setAside":null})");
    // How the hubs' shortcuts reach the program, as the settings page words it.
    for (const auto& [route, name] : {std::pair{platform::ShortcutRoute::desktop_confirms, "portal"},
                                      std::pair{platform::ShortcutRoute::desktop_settings, "command"},
                                      std::pair{platform::ShortcutRoute::still_asking, "asking"}}) {
        desktop.route = route;
        EXPECT_NE(call("get_host_info").text.find(std::string(R"("shortcuts":")") + name + '"'), std::string::npos)
            << name;
    }
    // The same desktop serves the second app below, whose expected reply says "grabbed" and a
    // hidden tray, so both are set here first.
    desktop.route = platform::ShortcutRoute::grabbed_keys;
    desktop.tray_visible = false;
    config::SetAsideFile kept{"parse error at line 2, column 1", "/home/u/.config/Nimbrel/config.unusable-1.json",
                              config::Standing::kept_aside, "/home/u/.config/Nimbrel/config.json"};
    // The record of the set-aside file is handed over when the state is made, hence a second state
    // beside the fixture's. Of its two paths, the reply carries the one the file was moved to and
    // leaves out the path of config.json.
    state::AppState started(config::AppConfig{}, kept);
    state::App with_file{started, desktop, services};
    EXPECT_EQ(nimbrel::testing::run_command(with_file, "get_host_info", "{}").text,
              R"({"platform":")" + os_name +
                  R"(","trayShown":false,"shortcuts":"grabbed","setAside":{"reason":"parse error at line 2, column 1",)"
                  R"("path":"/home/u/.config/Nimbrel/config.unusable-1.json","standing":"keptAside"}})");
}

TEST_F(Commands, QuitEndsTheEventLoopWithCodeZero)
{
    EXPECT_EQ(call("quit").text, "null");
    // `exit_code` is empty until something asks the loop to end, so 0 here also proves that the
    // request was made.
    EXPECT_EQ(desktop.exit_code, 0);
}
