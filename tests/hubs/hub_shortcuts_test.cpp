/*
 * Checks the path of a hub's shortcut from the command that sets it, through the configuration
 * file and the state in memory, to the key bindings held by the fake desktop. Tests change a
 * shortcut with `set` or restore a hub, then compare all three places, since a refusal or failed
 * save must not leave them disagreeing. `refused_combinations` plays a system that will not grant
 * a combination, and can be filled before or after a shortcut is stored. Starting a host binds
 * what is already in the state, and `press` then sends a key through that host to open the pie.
 */
#include "hubs/hub_shortcuts.hpp"
#include "host/host.hpp"
#include "host/setup.hpp"
#include "config/key_combination.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using namespace nimbrel::config;
using platform::KeyBinding;

namespace {

// A combination as the core hands it to the desktop.
platform::KeyCombination keys(std::string_view text)
{
    auto combination = parse_key_combination(text);
    // A function that returns a value cannot use the fatal ASSERT macros, so a bad spelling is
    // recorded as a failure and an empty combination is returned.
    EXPECT_TRUE(combination) << text;
    return combination ? *combination : platform::KeyCombination{};
}

class HubShortcuts : public nimbrel::testing::CoreFixture {
protected:
    // Saves the hubs as well, so that the file exists and agrees with the state before the first
    // command; the refusal test compares the file's text before and after.
    void SetUp() override
    {
        set_hubs({hub("a"), hub("b")});
        ASSERT_TRUE(save_config(services, state.snapshot_config()));
    }

    // `shortcut_json` is pasted in as raw JSON: a string must bring its own quotes, `null` clears
    // the shortcut, and a bare `12` tests a wrong type.
    nimbrel::testing::Answer set(const std::string& id, const std::string& shortcut_json)
    {
        return call("set_hub_shortcut", R"({"id":")" + id + R"(","shortcut":)" + shortcut_json + "}");
    }

    // Reads the shortcut back by parsing the file, not from the state, so it shows what a later
    // start would find. `hub` is a position in the list, and `at` throws if it is out of range.
    std::optional<std::string> saved_shortcut(std::size_t hub) const
    {
        return parse_config_file(file_text()).value().hubs.at(hub).shortcut;
    }
};

}  // namespace

TEST_F(HubShortcuts, SettingOneSavesItsOneSpellingBindsItAndTellsThePages)
{
    const auto answer = set("b", R"("alt+ctrl+w")");
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(saved_shortcut(1), "Ctrl+Alt+W");
    EXPECT_EQ(state.snapshot_config().hubs[1].shortcut, "Ctrl+Alt+W");
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"b", keys("Ctrl+Alt+W"), "Hub b"}}));
    ASSERT_EQ(event_names(), std::vector<std::string>{"config-updated"});
    // The pages are sent the same text that the caller gets as its answer.
    EXPECT_EQ(desktop.broadcasts[0].payload_json, answer.text);

    ASSERT_TRUE(set("b", "null").ok);
    EXPECT_EQ(saved_shortcut(1), std::nullopt);
    EXPECT_TRUE(desktop.key_bindings.empty());
}

TEST_F(HubShortcuts, RefusalsSaveNothingAndLeaveTheBindingsAsTheyWere)
{
    ASSERT_TRUE(set("a", R"("Ctrl+Alt+W")").ok);
    // Refused only after a's shortcut is in place, so each case below starts from one good
    // binding.
    desktop.refused_combinations.push_back(keys("Ctrl+Alt+K"));
    const std::string file_before = file_text();
    const AppConfig before = state.snapshot_config();
    desktop.broadcasts.clear();

    struct Case {
        const char* hub;
        const char* shortcut_json;
        const char* message;
    };
    // The first case spells the combination in another order and case, so the clash must be found
    // after parsing, not by comparing text. The third is a hub that already has a shortcut:
    // failing to get Ctrl+Alt+K must not cost it Ctrl+Alt+W. Messages are matched as substrings.
    const Case cases[] = {
        {"b", R"("ctrl+alt+w")", "Ctrl+Alt+W already opens the hub \"Hub a\""},
        {"b", R"("Ctrl+Alt+K")", "The system would not give Nimbrel Ctrl+Alt+K (another program holds it)"},
        {"a", R"("Ctrl+Alt+K")", "The system would not give Nimbrel Ctrl+Alt+K"},
        {"b", R"("Shift+Q")", "needs Ctrl, Alt or Super"},
        {"b", "12", "expected a string"},
        {"gone", R"("Ctrl+Alt+Q")", "gone"},
    };
    for (const auto& each : cases) {
        const auto answer = set(each.hub, each.shortcut_json);
        ASSERT_FALSE(answer.ok) << each.shortcut_json;
        EXPECT_NE(answer.text.find(each.message), std::string::npos) << answer.text;
        EXPECT_EQ(file_text(), file_before);
        EXPECT_EQ(state.snapshot_config(), before);
        // Checked after every case, so a binding released during an attempt and not given back
        // shows up at the case that lost it.
        EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"a", keys("Ctrl+Alt+W"), "Hub a"}})) << each.shortcut_json;
        EXPECT_TRUE(desktop.broadcasts.empty());
    }
}

TEST_F(HubShortcuts, AFailedSaveGivesBackTheOldBindings)
{
    ASSERT_TRUE(set("a", R"("Ctrl+Alt+W")").ok);
    // With a plain file under the folder's name, the configuration cannot be written inside it, so
    // the save fails although the combination itself is acceptable.
    std::filesystem::remove_all(root.path() / "Nimbrel");
    nimbrel::testing::write_file(root.path() / "Nimbrel", "a file where the folder should be");
    EXPECT_FALSE(set("a", R"("Ctrl+Alt+Q")").ok);
    EXPECT_EQ(state.snapshot_config().hubs[0].shortcut, "Ctrl+Alt+W");
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"a", keys("Ctrl+Alt+W"), "Hub a"}}));
}

TEST_F(HubShortcuts, APressOpensThatHubsPieWithTheKeyboardFocus)
{
    ASSERT_TRUE(set("b", R"("Super+F3")").ok);
    // Made after the shortcut was set, on the same state and desktop; it is the handler that
    // `press` below delivers the key to.
    host::Host host(state, desktop, services);
    ASSERT_TRUE(host.start(false));
    desktop.broadcasts.clear();

    // A combination nobody bound reaches no hub: `press` reports false and no session is sent.
    EXPECT_FALSE(desktop.press(keys("Super+F4"), host));
    EXPECT_TRUE(desktop.broadcasts.empty());
    ASSERT_TRUE(desktop.press(keys("Super+F3"), host));
    ASSERT_EQ(event_names(), std::vector<std::string>{"pie-session"});
    const auto session = read_json(desktop.broadcasts[0].payload_json).value();
    EXPECT_EQ(session["hub"]["id"], "b");
    EXPECT_EQ(session["edit"], false);
    EXPECT_EQ(session["openedBy"], "keyboard");
    EXPECT_TRUE(desktop.window("pie")->visible);
    EXPECT_TRUE(desktop.window("pie")->focused);
}

TEST_F(HubShortcuts, StartingBindsEveryHubsShortcutAndOneRefusalSparesTheRest)
{
    set_hubs({hub("a"), hub("b"), hub("c")});
    (void)state.change_config([](AppConfig& config) {
        // Written straight into the state, without the command, so nothing has been bound when the
        // host starts.
        config.hubs[0].shortcut = "Ctrl+Alt+A";
        config.hubs[1].shortcut = "Ctrl+Alt+B";
        config.hubs[2].shortcut = "Ctrl+Alt+C";
        return success();
    });
    // The middle one of three is refused, so c's binding shows that the loop goes on after a
    // failure.
    desktop.refused_combinations.push_back(keys("Ctrl+Alt+B"));
    host::Host host(state, desktop, services);
    ASSERT_TRUE(host.start(false));
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"a", keys("Ctrl+Alt+A"), "Hub a"}, {"c", keys("Ctrl+Alt+C"), "Hub c"}}));
    EXPECT_EQ(state.snapshot_config().hubs[1].shortcut, "Ctrl+Alt+B") << "kept for a later start";
}

TEST_F(HubShortcuts, DeletingAHubReleasesItsShortcutAndRestoringGivesItBackUnlessTaken)
{
    ASSERT_TRUE(set("a", R"("Ctrl+Alt+A")").ok);
    // Copied before the deletion, shortcut included; this is what the restore request carries.
    const Hub deleted = state.snapshot_config().hubs[0];
    ASSERT_TRUE(call("delete_hub", R"({"id":"a"})").ok);
    EXPECT_TRUE(desktop.key_bindings.empty());

    const std::string restore = R"({"index":0,"hub":)" + write_json(to_json(deleted), Layout::compact) + "}";
    ASSERT_TRUE(call("restore_hub", restore).ok);
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"a", keys("Ctrl+Alt+A"), "Hub a"}}));

    ASSERT_TRUE(call("delete_hub", R"({"id":"a"})").ok);
    // b takes the combination while a is gone, so the same restore request as before now meets a
    // clash. The restore still succeeds, but a comes back without a shortcut.
    ASSERT_TRUE(set("b", R"("Ctrl+Alt+A")").ok);
    ASSERT_TRUE(call("restore_hub", restore).ok);
    EXPECT_EQ(state.snapshot_config().hubs[0].shortcut, std::nullopt) << "the hub that holds it now keeps it";
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"b", keys("Ctrl+Alt+A"), "Hub b"}}));
}

TEST_F(HubShortcuts, AHubWhoseCombinationTheSystemRefusesStandsInNoOtherHubsWay)
{
    // Another program took a's combination after it was saved.
    (void)state.change_config([](AppConfig& config) {
        config.hubs[0].shortcut = "Ctrl+Alt+A";
        return success();
    });
    desktop.refused_combinations.push_back(keys("Ctrl+Alt+A"));

    // a's stored combination cannot be bound at this point. Setting or clearing b must succeed all
    // the same, and only b's binding is then listed.
    const auto set_b = set("b", R"("Ctrl+Alt+B")");
    ASSERT_TRUE(set_b.ok) << set_b.text;
    EXPECT_EQ(saved_shortcut(1), "Ctrl+Alt+B");
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"b", keys("Ctrl+Alt+B"), "Hub b"}}));
    const auto clear_b = set("b", "null");
    ASSERT_TRUE(clear_b.ok) << clear_b.text;
    EXPECT_EQ(saved_shortcut(1), std::nullopt);

    // a's own refusal still speaks for a, with the system's kind of failure.
    const auto again = hubs::set_hub_shortcut(app, "a", "Ctrl+Alt+A");
    ASSERT_FALSE(again);
    // The function is called directly here because the kind of the error is wanted as well as its
    // text.
    EXPECT_EQ(again.kind(), ErrorKind::already_exists);
    EXPECT_NE(again.error().find("would not give Nimbrel Ctrl+Alt+A"), std::string::npos) << again.error();
}

TEST_F(HubShortcuts, AHubBroughtBackNeverSavesACombinationTheSystemRefuses)
{
    // This hub was never in the configuration. Index 2 places it after a and b, which is where the
    // checks below look for it.
    Hub back = hub("r");
    back.shortcut = "Ctrl+Alt+R";
    const std::string restore = R"({"index":2,"hub":)" + write_json(to_json(back), Layout::compact) + "}";
    desktop.refused_combinations.push_back(keys("Ctrl+Alt+R"));
    const auto answer = call("restore_hub", restore);
    // Bringing the hub back matters more than its shortcut: the restore succeeds and only the
    // refused combination is dropped, from the file and the state alike.
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(saved_shortcut(2), std::nullopt);
    EXPECT_EQ(state.snapshot_config().hubs[2].shortcut, std::nullopt);
    EXPECT_TRUE(desktop.key_bindings.empty());

    // A spelling no system could bind is not kept either; a good one is kept in its one spelling.
    ASSERT_TRUE(call("delete_hub", R"({"id":"r"})").ok);
    back.shortcut = "Shift+Nothing";
    ASSERT_TRUE(call("restore_hub", R"({"index":2,"hub":)" + write_json(to_json(back), Layout::compact) + "}").ok);
    EXPECT_EQ(saved_shortcut(2), std::nullopt);
    ASSERT_TRUE(call("delete_hub", R"({"id":"r"})").ok);
    back.shortcut = "alt+ctrl+q";
    ASSERT_TRUE(call("restore_hub", R"({"index":2,"hub":)" + write_json(to_json(back), Layout::compact) + "}").ok);
    // "alt+ctrl+q" is stored as "Ctrl+Alt+Q", as it would be through the set command, and is bound
    // at once.
    EXPECT_EQ(saved_shortcut(2), "Ctrl+Alt+Q");
    EXPECT_EQ(desktop.key_bindings, (std::vector<KeyBinding>{{"r", keys("Ctrl+Alt+Q"), "Hub r"}}));
}
