/*
 * Sends hub commands by name with JSON arguments and checks that the answer, the configuration in
 * memory, the saved file, the broadcasts and the fake desktop's windows agree. Successful changes
 * mostly go through expect_one_update_matching, which also empties the broadcast list so that the
 * next command is counted from zero. For refused commands and failed saves, copies of the
 * configuration and the file text taken beforehand have to match afterwards. The rename and
 * restore tests share name_cases, which holds both ways of naming a hub to the same rules.
 */
#include "hubs/hub_operations.hpp"
#include "placement/orb_windows.hpp"
#include "config/rings.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
using namespace nimbrel::config;

namespace {

class HubOperations : public nimbrel::testing::CoreFixture {
protected:
    // Each successful change sends exactly one `config-updated`, carrying what it answered.
    void expect_one_update_matching(const nimbrel::testing::Answer& answer)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line and an uncleared broadcast list.
        ASSERT_TRUE(answer.ok) << answer.text;
        ASSERT_EQ(event_names(), std::vector<std::string>{"config-updated"});
        EXPECT_EQ(desktop.broadcasts[0].payload_json, answer.text);
        EXPECT_EQ(parse_config_file(file_text()).value(), state.snapshot_config());
        desktop.broadcasts.clear();
    }

    // Writes a ring of `shortcuts` entries as JSON and, unless in_folder is 0, adds one folder
    // holding that many. The folder is itself an entry: ring_json(2, 13) is a ring of 3 with 13
    // inside its folder. Shortcuts on the same level share one id, so a test cannot use this ring
    // to tell them apart.
    static std::string ring_json(std::size_t shortcuts, std::size_t in_folder = 0)
    {
        Ring ring;
        for (std::size_t i = 0; i < shortcuts; ++i) ring.push_back(MenuItem{"s", "S", std::nullopt, Shortcut{"/s"}});
        if (in_folder) {
            Ring inner;
            for (std::size_t i = 0; i < in_folder; ++i)
                inner.push_back(MenuItem{"t", "T", std::nullopt, Shortcut{"/t"}});
            ring.push_back(MenuItem{"f", "F", std::nullopt, Folder{inner}});
        }
        return write_json(to_json(ring), Layout::compact);
    }

    // Both strings are pasted in as they are: `ring` has to be JSON already, and a quote inside
    // `id` would break the command.
    nimbrel::testing::Answer set_items(const std::string& id, const std::string& ring)
    {
        return call("set_hub_items", R"({"id":")" + id + R"(","items":)" + ring + "}");
    }
};

}  // namespace

TEST_F(HubOperations, CreatingTheFirstHubShowsItsOrbAndOpensItsEditor)
{
    const auto answer = call("create_hub");
    ASSERT_TRUE(answer.ok) << answer.text;
    // The id is made during the call, so the test takes it from the state to find the orb's
    // window.
    const Hub created = state.snapshot_config().hubs.at(0);
    EXPECT_EQ(created.name, "Hub 1");
    EXPECT_EQ(created.x, 0.82);
    EXPECT_EQ(created.y, 0.25);
    EXPECT_EQ(created.monitor, 0u);
    // Creating answers the new hub, while the broadcast carries the whole configuration.
    // expect_one_update_matching wants those two to be equal, so it does not fit here.
    EXPECT_EQ(answer.text, write_json(to_json(created), Layout::compact));
    EXPECT_TRUE(desktop.window("orb-" + created.id)->visible);
    // The order counts: the update that brings the hub goes out before the session that opens its
    // editor.
    EXPECT_EQ(event_names(), (std::vector<std::string>{"config-updated", "pie-session"}));
    EXPECT_EQ(desktop.broadcasts[0].payload_json, write_json(to_json(state.snapshot_config()), Layout::compact));
    EXPECT_NE(desktop.broadcasts[1].payload_json.find("\"edit\":true"), std::string::npos);
    EXPECT_TRUE(desktop.window("pie")->focused);
}

TEST_F(HubOperations, NewHubsAreNumberedByCountNotKeptUnique)
{
    std::vector<Hub> six;
    // With six hubs in place the new one is number 6 + 1 = 7, the first whose height starts over,
    // at 0.22.
    for (int i = 1; i <= 6; ++i) six.push_back(hub(std::to_string(i)));
    set_hubs(six);
    ASSERT_TRUE(call("create_hub").ok);
    EXPECT_EQ(state.snapshot_config().hubs.back().name, "Hub 7");
    EXPECT_NEAR(state.snapshot_config().hubs.back().y, 0.22, 1e-12);

    set_hubs({hub("1"), hub("2"), hub("3")});
    // Two hubs are left after this, so the next is number 2 + 1 = 3 although the hub with id 3 is
    // still there. Code that looks for a hub has to go by its id, not its name.
    ASSERT_TRUE(call("delete_hub", R"({"id":"2"})").ok);
    ASSERT_TRUE(call("create_hub").ok);
    EXPECT_EQ(state.snapshot_config().hubs.back().name, "Hub 3");
}

// What the user typed and the name a hub keeps of it, by renaming or by coming back.
struct NameCase {
    std::string typed;
    std::string stored;
};
const std::vector<NameCase>& name_cases()
{
    // A name with nothing but spaces counts as empty and becomes "Hub". The limit counts
    // characters: the 30 of the alphabet case are cut after x, the 24th. The last case is made of
    // UTF-8 characters of one, two and three bytes, where a limit in bytes would cut much earlier
    // and could split a character.
    static const std::vector<NameCase> cases{
        {"", "Hub"},
        {"   ", "Hub"},
        {"  Work  ", "Work"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
        {std::string(1 << 20, 'n'), std::string(24, 'n')},
        {"\xC3\xA9t\xC3\xA9 \xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93"
         "\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93"
         "\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93",
         "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93"
         "\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93"
         "\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93\xE2\x9C\x93"},
    };
    return cases;
}

TEST_F(HubOperations, RenamingTrimsAndCutsAtTwentyFourCharacters)
{
    set_hubs({hub("a")});
    const auto& cases = name_cases();
    for (const auto& c : cases) {
        // Written by the JSON writer instead of pasted together, so the typed name needs no
        // escaping by hand.
        const Json args = {{"id", "a"}, {"name", c.typed}};
        expect_one_update_matching(call("rename_hub", write_json(args, Layout::compact)));
        EXPECT_EQ(state.snapshot_config().hubs[0].name, c.stored);
    }
    // The loop left the broadcast list empty, so the check after this one shows that a refused
    // rename announces nothing.
    EXPECT_EQ(call("rename_hub", R"({"id":"b","name":"x"})").text, "Unknown hub b");
    EXPECT_TRUE(desktop.broadcasts.empty());
    EXPECT_EQ(desktop.calls, std::vector<std::string>{}) << "renaming a hub without an orb touches no window";

    // Window lists and screen readers read the orb's title: it follows the name.
    ASSERT_TRUE(placement::ensure_orb_window(app, state.snapshot_config().hubs[0]));
    ASSERT_TRUE(call("rename_hub", R"({"id":"a","name":"Work"})").ok);
    EXPECT_EQ(desktop.window("orb-a")->window_spec.title, "Work");
}

TEST_F(HubOperations, AnOverFullRingIsRefusedAndLeavesNothingBehind)
{
    set_hubs({hub("a"), hub("b")});
    // Twelve entries are accepted and thirteen refused. Starting from a full ring, a refused one
    // that took hold even in part would show in the comparisons below.
    expect_one_update_matching(set_items("a", ring_json(12)));
    const AppConfig before = state.snapshot_config();
    const std::string saved = file_text();
    // The first ring is too long itself; the second has 3 entries but 13 in its folder, so the
    // limit has to be checked inside folders too.
    for (const auto& ring : {ring_json(13), ring_json(2, 13)}) {
        EXPECT_EQ(set_items("a", ring).text, ring_too_full_text);
        EXPECT_EQ(state.snapshot_config(), before);
        EXPECT_EQ(file_text(), saved);
        EXPECT_TRUE(desktop.broadcasts.empty());
    }
    // The refusal blocks nothing else: the next change saves, without the refused ring.
    expect_one_update_matching(call("rename_hub", R"({"id":"b","name":"Other"})"));
    // Renaming b saves the whole configuration, a's ring included. Twelve entries here mean that
    // the refused rings did not wait in memory to be written by a later save.
    EXPECT_EQ(parse_config_file(file_text())->hubs[0].items.size(), 12u);
    // Full on both levels: 11 shortcuts and the folder make 12, and the folder's own 12 are
    // counted apart from them.
    expect_one_update_matching(set_items("a", ring_json(11, 12)));
    EXPECT_EQ(set_items("zz", ring_json(1)).text, "Unknown hub zz");
}

TEST_F(HubOperations, FoldersNestedDeeperThanTheFileAllowsAreRefusedBeforeSaving)
{
    // A ring whose innermost folder holds one shortcut, `levels` folders down.
    const auto nested = [](std::size_t levels) {
        // Starts with the innermost ring and wraps it in one more folder a round: nested(2) is
        // folder f1 holding f0 holding the shortcut, and nested(0) is the bare ring.
        std::string json = R"([{"type":"shortcut","id":"s","name":"S","path":"/s"}])";
        for (std::size_t i = 0; i < levels; ++i)
            json = R"([{"type":"folder","id":"f)" + std::to_string(i) + R"(","name":"F","items":)" + json + "}]";
        return json;
    };
    set_hubs({hub("a")});
    const std::string saved = file_text();
    // One level too many. Once written, such a file could not be read back at the next start, so
    // the refusal has to come before the save.
    const auto refused = set_items("a", nested(max_folder_depth + 1));
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.text.find(folders_too_deep_text), std::string::npos) << refused.text;
    EXPECT_EQ(file_text(), saved);
    EXPECT_TRUE(state.snapshot_config().hubs[0].items.empty());

    // The deepest ring a command accepts is one the next start reads back whole.
    expect_one_update_matching(set_items("a", nested(max_folder_depth)));
    EXPECT_EQ(load_config(services), state.snapshot_config());
}

TEST_F(HubOperations, SettingsAreClampedAndTheAccentKeptAsGiven)
{
    // Values out of range move to the nearer bound instead of being refused, 50 to 80 and 1000 to
    // 800; the bounds themselves pass unchanged.
    const struct {
        int given;
        std::uint64_t stored;
    } cases[] = {{50, 80}, {1000, 800}, {250, 250}, {80, 80}, {800, 800}};
    for (const auto& c : cases) {
        const auto answer = call("save_settings", R"({"dwellMs":)" + std::to_string(c.given) + R"(,"accent":""})");
        expect_one_update_matching(answer);
        EXPECT_EQ(state.snapshot_config().dwell_ms, c.stored);
        EXPECT_EQ(state.snapshot_config().accent, "");
    }
}

TEST_F(HubOperations, DeletingClosesTheOrbHidesThePieAndAlwaysAnnounces)
{
    set_hubs({hub("a"), hub("b")});
    // set_hubs opens no orb windows, so the test makes the one that deleting is to close.
    ASSERT_TRUE(placement::ensure_orb_window(app, hub("a")));
    ASSERT_TRUE(call("open_pie", R"({"id":"a","edit":false})").ok);
    // Opening the pie has sent its own pie-session, which would spoil the count of exactly one
    // update.
    desktop.broadcasts.clear();
    expect_one_update_matching(call("delete_hub", R"({"id":"a"})"));
    EXPECT_FALSE(desktop.has_window("orb-a"));
    EXPECT_FALSE(desktop.window("pie")->visible);
    ASSERT_EQ(state.snapshot_config().hubs.size(), 1u);

    // Deleting an unknown id succeeds and still sends the update, unlike renaming or setting
    // items, which refuse it.
    expect_one_update_matching(call("delete_hub", R"({"id":"nobody"})"));
    EXPECT_EQ(state.snapshot_config().hubs.size(), 1u);
}

TEST_F(HubOperations, ACommandWhoseSaveFailsLeavesTheConfigurationAsItWas)
{
    set_hubs({hub("a"), hub("b")});
    ASSERT_TRUE(call("rename_hub", R"({"id":"a","name":"Before"})").ok);
    desktop.broadcasts.clear();
    const AppConfig before = state.snapshot_config();
    const std::string saved = file_text();
    // Hub c is not in the configuration, so restoring it gets past the check for an existing id
    // and fails at the save, as this test needs.
    const std::string restorable = R"({"hub":{"id":"c","name":"C","x":0.5,"y":0.5,"monitor":0,"items":[]},"index":0})";

    services.fail("user_data_root");  // every save now fails, as on a lost or full disk
    const struct {
        const char* command;
        std::string args;
    } cases[] = {
        {"rename_hub", R"({"id":"a","name":"After"})"},
        {"set_hub_items", R"({"id":"a","items":)" + ring_json(3) + "}"},
        {"save_settings", R"({"dwellMs":600,"accent":"#123456"})"},
        {"create_hub", "{}"},
        {"delete_hub", R"({"id":"b"})"},
        {"restore_hub", restorable},
        {"move_hub", R"({"id":"a","x":0.1,"y":0.1,"monitor":0})"},
    };
    // A failed command leaves nothing behind, so each case meets the same two hubs and the cases
    // do not depend on their order.
    for (const auto& c : cases) {
        const auto answer = call(c.command, c.args);
        EXPECT_EQ(answer.text, config::no_data_root_text) << c.command;
        EXPECT_EQ(state.snapshot_config(), before) << c.command;
        EXPECT_TRUE(desktop.broadcasts.empty()) << c.command;
    }
    EXPECT_EQ(file_text(), saved);
}

TEST_F(HubOperations, ADeletedHubComesBackWithItsIdPlaceAndTree)
{
    Hub kept = hub("b", 0.3, 0.6);
    // Read through the parser from a whole configuration text, so the tree has the form it would
    // have after loading.
    kept.items = parse_config_file(
                     R"({"dwellMs":250,"accent":"x","hubs":[{"id":"h","name":"H","x":0,"y":0,"monitor":0,"items":)" +
                     ring_json(2, 3) + "}]}")
                     ->hubs[0]
                     .items;
    set_hubs({hub("a"), kept, hub("c")});
    const std::string hub_json = write_json(to_json(kept), Layout::compact);
    ASSERT_TRUE(call("delete_hub", R"({"id":"b"})").ok);
    desktop.broadcasts.clear();

    // Index 1 puts b back between a and c, where it stood before it was deleted.
    expect_one_update_matching(call("restore_hub", R"({"hub":)" + hub_json + R"(,"index":1})"));
    const auto hubs = state.snapshot_config().hubs;
    ASSERT_EQ(hubs.size(), 3u);
    EXPECT_EQ(hubs[1], kept);
    EXPECT_TRUE(desktop.window("orb-b")->visible);

    // Asking twice for the same hub must not leave two with one id, since commands find a hub by
    // its id.
    EXPECT_EQ(call("restore_hub", R"({"hub":)" + hub_json + R"(,"index":0})").text, "Hub b already exists");
    ASSERT_TRUE(call("delete_hub", R"({"id":"b"})").ok);
    ASSERT_TRUE(call("restore_hub", R"({"hub":)" + hub_json + R"(,"index":99})").ok);
    EXPECT_EQ(state.snapshot_config().hubs.back().id, "b") << "an index past the end puts it last";
}

TEST_F(HubOperations, AHubBroughtBackKeepsTheNameRulesOfRenaming)
{
    set_hubs({hub("a")});
    for (const auto& c : name_cases()) {
        Hub back = hub("r");
        back.name = c.typed;
        // The name arrives inside the hub object here, so it takes another way in than with
        // rename_hub and has to be trimmed and cut there as well.
        const std::string args = R"({"index":1,"hub":)" + write_json(to_json(back), Layout::compact) + "}";
        expect_one_update_matching(call("restore_hub", args));
        EXPECT_EQ(state.snapshot_config().hubs.at(1).name, c.stored);
        // Without this the next case would be refused because hub r already exists. Deleting sends
        // an update too, hence the clearing after it.
        ASSERT_TRUE(call("delete_hub", R"({"id":"r"})").ok);
        desktop.broadcasts.clear();
    }
}

TEST_F(HubOperations, AnOrbThatCannotBeMadeFailsCreationAfterTheSave)
{
    desktop.fail("create_window");
    const auto answer = call("create_hub");
    EXPECT_EQ(answer.text, "create_window failed");
    // The hub is saved before its window is made, and the failure does not take it back. An error
    // from create_hub therefore does not mean that nothing changed, and no broadcast tells of the
    // hub either.
    EXPECT_EQ(state.snapshot_config().hubs.size(), 1u);
    EXPECT_EQ(parse_config_file(file_text())->hubs.size(), 1u);
    EXPECT_TRUE(desktop.broadcasts.empty());
}
