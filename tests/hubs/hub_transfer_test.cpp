// Export and import of hubs through their commands: the file in the configuration's own
// form, adding with new ids where they collide and places that fit, replacing after the
// former file is kept aside, and files that are refused with the reader's reason.
#include <algorithm>
#include <fstream>

#include "config/config_file.hpp"
#include "hubs/hub_transfer.hpp"
#include "testing/core_fixture.hpp"

using namespace nimbrel;
namespace fs = std::filesystem;

namespace {

config::MenuItem shortcut(std::string id, std::string name)
{
    return {std::move(id), std::move(name), std::nullopt, config::Shortcut{"/apps/" + name}};
}

config::MenuItem folder(std::string id, std::string name, config::Ring items)
{
    return {std::move(id), std::move(name), std::nullopt, config::Folder{std::move(items)}};
}

// Binary mode keeps the bytes as given, with no newline translation. The stream is a temporary,
// closed at the end of the statement, so the file is complete before a command reads it.
void write(const fs::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The path as a JSON string with its quotes, ready to paste into a request or an expected answer.
// Backslashes are escaped: C:\a becomes "C:\\a".
std::string quoted(const fs::path& path)
{
    return config::write_json(config::Json(path.string()), config::Layout::compact);
}

// Copies set aside by a replacing import, found by the start of their names. Directory order is
// unspecified, so callers rely on the count, or on the entry when there is just one.
std::vector<fs::path> kept_files(const fs::path& folder)
{
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("config.before-import-")) kept.push_back(entry.path());
    return kept;
}

}  // namespace

// Transfers go through the commands with files placed in `outside()`, the root above the program's
// own data folder. That keeps the test's files apart from the configuration and the copies kept
// beside it, which `kept_files` counts in `data_folder()`.
class Transfer : public nimbrel::testing::CoreFixture {
protected:
    fs::path data_folder() const { return root.path() / "Nimbrel"; }
    fs::path outside() const { return root.path(); }

    // Two hubs, one with a folder, saved as the program saves.
    void set_up_two_hubs()
    {
        // Work has ids at three levels: the hub, its items and an item inside a folder. That gives
        // an import something to collide with at each depth; it also holds the only shortcut.
        config::Hub work = hub("work", 0.82, 0.25);
        work.name = "Work";
        work.shortcut = "Ctrl+Alt+W";
        work.items = {shortcut("term", "Terminal"), folder("games", "Games", {shortcut("kart", "Kart")})};
        config::Hub play = hub("play", 0.2, 0.7);
        play.name = "Play";
        set_hubs({work, play});
        ASSERT_TRUE(config::save_config(services, state.snapshot_config()));
    }

    // `mode` is passed on unchecked, so a test can also send a word the command does not know.
    nimbrel::testing::Answer import(const fs::path& file, const char* mode)
    {
        return call("import_hubs", R"({"path":)" + quoted(file) + R"(,"mode":")" + mode + R"("})");
    }
};

TEST_F(Transfer, ExportWritesTheConfigurationAndADeletedHubComesBackWithItsTree)
{
    set_up_two_hubs();
    const fs::path file = outside() / "hubs.json";
    const auto exported = call("export_hubs", R"({"path":)" + quoted(file) + "}");
    ASSERT_TRUE(exported.ok) << exported.text;
    EXPECT_EQ(exported.text, R"({"path":)" + quoted(file) + R"(,"hubs":2})");
    EXPECT_EQ(nimbrel::testing::read_file(file), file_text()) << "the configuration file's own form, byte for byte";
    const config::Hub work = state.snapshot_config().hubs[0];

    // Deleting one of the two exported hubs makes the import meet both cases at once: "work" is
    // free again, while "play" is still taken.
    ASSERT_TRUE(call("delete_hub", R"({"id":"work"})").ok);
    ASSERT_FALSE(desktop.has_window("orb-work"));
    const auto read = call("read_hubs_file", R"({"path":)" + quoted(file) + "}");
    // Reading lists the hubs' names in file order, without importing them.
    EXPECT_EQ(read.text, R"({"path":)" + quoted(file) + R"(,"hubs":["Work","Play"]})");
    desktop.broadcasts.clear();
    const auto imported = import(file, "add");
    ASSERT_TRUE(imported.ok) << imported.text;

    const auto after = state.snapshot_config();
    // Play stayed, and the file's two hubs are added after it in their order: Play at 0, Work at
    // 1, the second Play at 2.
    ASSERT_EQ(after.hubs.size(), 3u);
    // The gone hub keeps its id, tree, place and shortcut; the one still here comes again under new ids.
    EXPECT_EQ(after.hubs[1], work);
    const config::Hub& again = after.hubs[2];
    EXPECT_NE(again.id, "play");
    EXPECT_EQ(again.name, "Play");
    EXPECT_TRUE(desktop.has_window("orb-work"));
    EXPECT_TRUE(desktop.has_window("orb-" + again.id));
    // Two hubs were added, yet the pages are told once.
    EXPECT_EQ(event_names(), std::vector<std::string>{"config-updated"});
    // `rfind` with position 0 can match only at the very start, so this asks whether the answer
    // begins with the expected text. `keptAside` is null because adding replaces nothing.
    EXPECT_EQ(
        imported.text.rfind(R"({"config":)" + config::write_json(config::to_json(after), config::Layout::compact) +
                                R"(,"hubs":2,"keptAside":null})",
                            0),
        0u);
    EXPECT_EQ(config::parse_config_file(file_text()).value(), after) << "saved";
}

TEST_F(Transfer, AddedHubsGetNewIdsWhereTheirsAreTakenAndPlacesThatFit)
{
    set_up_two_hubs();
    // The last argument makes the second monitor (index 1) the primary one, so a fallback to the
    // primary can be told from a fallback to index 0.
    set_monitors({{{0, 0, 1920, 1080}, 1.0, std::nullopt}, {{1920, 0, 1280, 1024}, 1.0, std::nullopt}}, 1);
    config::AppConfig file;
    // Clashes with the current setup in several ways at once: hub id, place, shortcut and item
    // ids.
    config::Hub same = hub("work", 0.82, 0.25);  // over the Work orb, on its monitor
    same.name = "Work";
    same.shortcut = "Ctrl+Alt+W";
    // "games" names a folder in the current setup but a shortcut inside a folder here, so ids must
    // be compared across kinds and depths. "term" is both taken here and used twice in the file.
    same.items = {shortcut("term", "Terminal"), folder("new-folder", "Tools", {shortcut("games", "Clash")}),
                  shortcut("term", "Twice in one file")};
    config::Hub far = hub("far", 0.4, 0.4, 7);  // a monitor this desktop lacks
    far.name = "Far";
    file.hubs = {same, far};
    const fs::path path = outside() / "other.json";
    write(path, config::config_file_text(file));

    ASSERT_TRUE(import(path, "add").ok);
    const auto hubs = state.snapshot_config().hubs;
    ASSERT_EQ(hubs.size(), 4u);
    const config::Hub& added = hubs[2];
    EXPECT_NE(added.id, "work");
    EXPECT_EQ(added.name, "Work");
    ASSERT_EQ(added.items.size(), 3u);
    // Gathers the five ids of the added hub: its own, its three items' and the one inside the
    // folder.
    std::vector<std::string> ids{added.id};
    for (const auto& item : added.items) ids.push_back(item.id);
    const auto& inner = std::get<config::Folder>(added.items[1].kind).items;
    ids.push_back(inner[0].id);
    EXPECT_EQ(added.items[1].id, "new-folder") << "an id nobody holds is kept";
    for (const std::string taken : {"work", "term", "games"})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), taken), 0) << taken << " is taken here";
    EXPECT_NE(added.items[0].id, added.items[2].id) << "two entries of the file with one id";
    EXPECT_EQ(inner[0].name, "Clash");
    EXPECT_FALSE(added.shortcut) << "Work holds Ctrl+Alt+W";
    EXPECT_EQ(hubs[0].shortcut, "Ctrl+Alt+W");
    // Off the Work orb it would have covered, on the same monitor.
    EXPECT_EQ(added.monitor, 0u);
    // `y` is a fraction of the monitor's height, 1080 pixels at scale 1. Work's 0.25 is 270 pixels
    // down, and the added orb has to differ from that by more than an orb's size.
    EXPECT_GT(std::abs(added.y - hubs[0].y) * 1080, product::orb_size);
    EXPECT_EQ(hubs[3].id, "far");
    EXPECT_EQ(hubs[3].monitor, 1u) << "the primary monitor in place of one that is not there";
    // Only the monitor is exchanged; the fraction across it stays as the file had it.
    EXPECT_EQ(hubs[3].x, 0.4);
}

TEST_F(Transfer, ABadFileIsRefusedWithTheReadersReasonAndChangesNothing)
{
    set_up_two_hubs();
    const std::string before = file_text();
    std::string thirteen =
        R"({"dwellMs":250,"accent":"#fff","hubs":[{"id":"h","name":"H","x":0.5,"y":0.5,"monitor":0,"items":[)";
    // Ids run from s0 to s12, one item more than a ring's limit of 12. The comma goes before each
    // item but the first, so the text is valid JSON and only the count is at fault.
    for (int i = 0; i < 13; ++i)
        thirteen += std::string(i ? "," : "") + R"({"type":"shortcut","id":"s)" + std::to_string(i) +
                    R"(","name":"n","path":"p"})";
    thirteen += "]}]}";
    // The reason is looked for as a substring. An empty one, as for the byte order mark, matches
    // whatever the reader says, so that case checks only the refusal. "deep.json" opens 600 arrays
    // and closes them properly, so nothing but its depth can be refused.
    const struct {
        const char* name;
        std::string text;
        const char* reason_holds;
    } cases[] = {
        {"not-json.json", "hubs: none", "syntax error"},
        {"bom.json", "\xEF\xBB\xBF{\"dwellMs\":250,\"accent\":\"\",\"hubs\":[]}", ""},
        {"float.json", R"({"dwellMs":250.0,"accent":"","hubs":[]})", "dwellMs"},
        {"link.json",
         R"({"dwellMs":250,"accent":"","hubs":[{"id":"h","name":"H","x":0,"y":0,"monitor":0,"items":[{"type":"link","id":"1","name":"n"}]}]})",
         "\"type\" must be \"folder\" or \"shortcut\""},
        {"thirteen.json", thirteen, "A ring can hold at most 12 items. Make a subfolder."},
        {"empty.json", R"({"dwellMs":250,"accent":"","hubs":[]})", "The file holds no hubs"},
        {"deep.json", std::string(600, '[') + std::string(600, ']'), "nesting is too deep"},
    };
    for (const auto& c : cases) {
        const fs::path path = outside() / c.name;
        write(path, c.text);
        // The refusal has to read the same in both modes, and `read_hubs_file` has to give that
        // very text too.
        for (const char* mode : {"add", "replace"}) {
            const auto answer = import(path, mode);
            EXPECT_FALSE(answer.ok) << c.name;
            EXPECT_NE(answer.text.find(c.reason_holds), std::string::npos) << c.name << ": " << answer.text;
            EXPECT_EQ(call("read_hubs_file", R"({"path":)" + quoted(path) + "}").text, answer.text);
        }
    }
    EXPECT_FALSE(import(outside() / "missing.json", "add").ok);
    // The file is bad as well, but the answer speaks of the mode: an unknown mode is refused
    // before the file's contents are judged.
    EXPECT_EQ(import(outside() / "not-json.json", "merge").text,
              "invalid args `mode` for command `import_hubs`: expected add or replace, found \"merge\"");
    EXPECT_EQ(file_text(), before);
    EXPECT_EQ(state.snapshot_config().hubs.size(), 2u);
    EXPECT_TRUE(desktop.broadcasts.empty());
    // The replace attempts above must fail before the current file is set aside, or copies would
    // be left here.
    EXPECT_TRUE(kept_files(data_folder()).empty());
}

TEST_F(Transfer, ExportToAPlaceThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    set_up_two_hubs();
    // Two ways to fail: a parent folder that does not exist, and a path that is itself a folder.
    for (const fs::path& path : {outside() / "no-such-folder" / "hubs.json", data_folder()}) {
        const auto answer = call("export_hubs", R"({"path":)" + quoted(path) + "}");
        EXPECT_FALSE(answer.ok) << path;
        EXPECT_FALSE(answer.text.empty());
    }
    // Export does not create missing parent folders, not even on the way to failing.
    EXPECT_FALSE(fs::exists(outside() / "no-such-folder"));
    EXPECT_TRUE(fs::is_directory(data_folder()));
}

TEST_F(Transfer, ReplaceKeepsTheFormerFileAsideAndPutsTheFilesSetupInPlace)
{
    set_up_two_hubs();
    const std::string former = file_text();
    config::AppConfig file;
    // The general settings differ too: replacing takes over dwell time and accent as well as the
    // hubs.
    file.dwell_ms = 400;
    file.accent = "#123456";
    config::Hub solo = hub("solo", 0.1, 0.9);
    solo.name = "Solo";
    solo.items = {folder("f", "Folder", {shortcut("s", "Inside")})};
    // The copy shares its item ids with solo as well as its hub id.
    config::Hub twin = solo;  // a second hub under the same id
    twin.name = "Twin";
    file.hubs = {solo, twin};
    const fs::path path = outside() / "setup.json";
    write(path, config::config_file_text(file));
    desktop.broadcasts.clear();

    const auto answer = import(path, "replace");
    ASSERT_TRUE(answer.ok) << answer.text;
    const auto kept = kept_files(data_folder());
    ASSERT_EQ(kept.size(), 1u);
    // The copy is the former file byte for byte, not a rewritten form of it.
    EXPECT_EQ(nimbrel::testing::read_file(kept[0]), former);
    EXPECT_NE(answer.text.find(R"("keptAside":)" + quoted(kept[0])), std::string::npos) << answer.text;
    const auto after = state.snapshot_config();
    EXPECT_EQ(after.dwell_ms, 400u);
    EXPECT_EQ(after.accent, "#123456");
    ASSERT_EQ(after.hubs.size(), 2u);
    // Ids of the former setup do not stand in the way, so the first hub arrives unchanged. The
    // second clashes with the first inside the file itself and gets a new id.
    EXPECT_EQ(after.hubs[0], solo);
    EXPECT_NE(after.hubs[1].id, "solo");
    EXPECT_EQ(config::parse_config_file(file_text()).value(), after);
    EXPECT_FALSE(desktop.has_window("orb-work"));
    EXPECT_FALSE(desktop.has_window("orb-play"));
    EXPECT_TRUE(desktop.has_window("orb-solo"));
    // Looked up by the id from the state, since the new one cannot be known beforehand.
    EXPECT_TRUE(desktop.has_window("orb-" + after.hubs[1].id));
    EXPECT_EQ(event_names(), std::vector<std::string>{"config-updated"});
    EXPECT_TRUE(desktop.key_bindings.empty()) << "Work's shortcut went with it";

    // A configuration that cannot be kept aside (a folder stands in its place) is not
    // replaced: nothing is kept and nothing changes.
    fs::rename(data_folder() / "config.json", outside() / "saved.json");
    fs::create_directory(data_folder() / "config.json");
    const auto refused = import(path, "replace");
    EXPECT_FALSE(refused.ok);
    // Still the one copy from the successful import above; the refused one added none.
    EXPECT_EQ(kept_files(data_folder()).size(), 1u);
    EXPECT_EQ(state.snapshot_config(), after);
}
