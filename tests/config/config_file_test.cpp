/*
 * Drives loading and saving of the configuration against a real folder on disk: each fixture test
 * gets its own temporary root, with fake services that resolve the data folder under it. Tests
 * plant a config.json by hand or through save_config, load it, then compare the model answered,
 * the bytes left in the file or the names left in the folder. The helpers build hubs and rings of
 * a chosen size and list the copies that loading set aside. Tests that lean on umask, symbolic
 * links, resource limits or fork are compiled only off Windows.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>

#include "config/config_file.hpp"
#include "config/json_form.hpp"
#include "config/rings.hpp"
#include "platform/fake/fake_services.hpp"
#include "support/ignore.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using namespace nimbrel::config;
using nimbrel::testing::fixture;
using nimbrel::testing::read_file;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

namespace {

class ConfigFile : public ::testing::Test {
protected:
    // Members initialise in declaration order and the ones below are built from root, directly or
    // through folder, so root must stay first.
    nimbrel::testing::TempFolder root;
    platform::FakeServices services{root.path()};
    fs::path folder = root.path() / "Nimbrel";
    fs::path file = folder / "config.json";

    // Matches the prefix at the start of the name only, because rfind with position 0 cannot look
    // further along. The iterator throws when the folder does not exist, so call this after
    // something has created it.
    std::vector<fs::path> kept_aside() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("config.unusable-", 0) == 0) found.push_back(entry.path());
        return found;
    }

    // Every hub gets the id "h", so a configuration holding two of them has a repeated id, which
    // loading replaces. Set distinct ids before comparing a loaded model with the saved one.
    Hub hub_with(Ring items) const { return Hub{"h", "Hub", 0.5, 0.5, 0, std::move(items)}; }
};

// Ids run from "0" to count - 1, so they are unique within one ring but repeat between rings.
Ring shortcuts(std::size_t count)
{
    Ring ring;
    for (std::size_t i = 0; i < count; ++i)
        ring.push_back(MenuItem{std::to_string(i), "S", std::nullopt, Shortcut{"/p"}});
    return ring;
}

}  // namespace

TEST_F(ConfigFile, DataDirCreatesTheFolderAndItsIconsFolder)
{
    const auto dir = data_dir(services);
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, folder);
    EXPECT_TRUE(fs::is_directory(folder / "icons"));
    EXPECT_EQ(config_path(services).value(), file);

    // Services built without a root cannot resolve the folder, and save_config passes that error
    // on unchanged.
    platform::FakeServices no_root;
    EXPECT_EQ(data_dir(no_root).error(), "Could not resolve AppData");
    EXPECT_EQ(save_config(no_root, AppConfig{}).error(), "Could not resolve AppData");
}

TEST_F(ConfigFile, NoFileWritesTheDefaultInTheIndentedLayout)
{
    // With no file present, loading both answers the default and writes it out, which the next
    // line reads back byte for byte, without a final newline.
    EXPECT_EQ(load_config(services), AppConfig{});
    EXPECT_EQ(read_file(file), "{\n  \"dwellMs\": 250,\n  \"accent\": \"#7EB8D4\",\n  \"hubs\": []\n}");
}

TEST_F(ConfigFile, RepairsAreMadeInMemoryOnly)
{
    write_file(file, read_file(fixture("repairs.json")));
    // The repaired values reach the model alone; the file must still equal the fixture afterwards.
    const AppConfig loaded = load_config(services);
    EXPECT_EQ(loaded.dwell_ms, 80u);
    EXPECT_EQ(loaded.accent, "#7EB8D4");
    EXPECT_EQ(read_file(file), read_file(fixture("repairs.json")));

    write_file(file, read_file(fixture("dwell_above_range.json")));
    EXPECT_EQ(load_config(services).dwell_ms, 5000u);
}

TEST_F(ConfigFile, AnUnusableFileIsKeptAsideAndTheDefaultAnswered)
{
    // Two of these fail to parse, while ring_13_in_folder.json parses and is refused by the later
    // ring check. Both ways of being unusable must end the same.
    for (const char* name : {"dwell_with_fraction.json", "ring_13_in_folder.json", "byte_order_mark.json"}) {
        const std::string original = read_file(fixture(name));
        write_file(file, original);
        EXPECT_EQ(load_config(services), AppConfig{}) << name;
        const auto aside = kept_aside();
        ASSERT_EQ(aside.size(), 1u) << name;
        EXPECT_EQ(read_file(aside[0]), original);
        EXPECT_FALSE(fs::exists(file)) << "load_config itself writes nothing over it";
        // Clears the copy so that the next name again finds exactly one; otherwise the second pass
        // would count two.
        fs::remove(aside[0]);
    }
}

TEST_F(ConfigFile, AnOverFullRingIsRefusedAndTheFileLeftAsItWas)
{
    ASSERT_TRUE(save_config(services, AppConfig{}));
    const std::string before = read_file(file);
    // The outer ring holds a single entry and only the folder inside it is over-full, so the check
    // has to go down into folders.
    Ring folder_of_13{MenuItem{"f", "F", std::nullopt, Folder{shortcuts(13)}}};
    for (Ring ring : {shortcuts(13), folder_of_13}) {
        AppConfig config;
        config.hubs.push_back(hub_with(ring));
        EXPECT_EQ(save_config(services, config).error(), ring_too_full_text);
        EXPECT_EQ(read_file(file), before);
    }
    AppConfig full;
    // Twelve entries are still accepted, so the limit lies between 12 and 13.
    full.hubs.push_back(hub_with(shortcuts(12)));
    EXPECT_TRUE(save_config(services, full));
}

TEST_F(ConfigFile, AnIconsFileCostsTheIconsAndNothingElse)
{
    AppConfig stored;
    stored.hubs.push_back(hub_with(shortcuts(2)));
    ASSERT_TRUE(save_config(services, stored));
    // This works only while the icons folder is empty, as remove throws on a folder with contents.
    // The plain file then put in its place stops the folder from being created.
    fs::remove(folder / "icons");
    write_file(folder / "icons", "not a folder");

    EXPECT_EQ(load_config(services), stored);
    // Loading and saving succeed in the same state in which data_dir fails, so neither may give up
    // because of the icons folder.
    EXPECT_FALSE(data_dir(services)) << "the icon cache still sees its trouble";
    stored.dwell_ms = 400;
    ASSERT_TRUE(save_config(services, stored));
    EXPECT_EQ(load_config(services).dwell_ms, 400u);
}

TEST_F(ConfigFile, AnUnusableFileIsReportedWithItsReasonAndWhereItWasKept)
{
    write_file(file, "{\n  \"dwellMs\": 250,\n  \"accent\": \"#7EB8D4\",\n  \"hubs\": [,]\n}");
    const LoadedFile loaded = load_config_file(services);
    EXPECT_EQ(loaded.config, AppConfig{});
    ASSERT_TRUE(loaded.set_aside);
    EXPECT_EQ(loaded.set_aside->reason.rfind("parse error at line 4, column 12", 0), 0u) << loaded.set_aside->reason;
    ASSERT_EQ(kept_aside(), std::vector<fs::path>{loaded.set_aside->kept_as});

    write_file(file, read_file(fixture("ring_13_top.json")));
    // The reason is the same text that save_config gives when it refuses such a ring.
    EXPECT_EQ(load_config_file(services).set_aside->reason, ring_too_full_text);
    EXPECT_FALSE(load_config_file(services).set_aside) << "a usable file is not reported";
}

TEST_F(ConfigFile, AShortcutThatCannotBeUsedCostsThatShortcutAlone)
{
    // The hubs cover, in order, a loose spelling, a refused combination, a value of the wrong
    // type, a repeat and an explicit null. Hub d repeats hub a only once "alt+ctrl+w" has become
    // "Ctrl+Alt+W", so repeats must be looked for after the spelling is settled.
    const std::string text = R"({"dwellMs": 250, "accent": "#7EB8D4", "hubs": [
        {"id": "a", "name": "A", "x": 0.5, "y": 0.5, "monitor": 0, "shortcut": "alt+ctrl+w", "items": []},
        {"id": "b", "name": "B", "x": 0.5, "y": 0.5, "monitor": 0, "shortcut": "Shift+W", "items": []},
        {"id": "c", "name": "C", "x": 0.5, "y": 0.5, "monitor": 0, "shortcut": 7, "items": []},
        {"id": "d", "name": "D", "x": 0.5, "y": 0.5, "monitor": 0, "shortcut": "Ctrl+Alt+W", "items": []},
        {"id": "e", "name": "E", "x": 0.5, "y": 0.5, "monitor": 0, "shortcut": null, "items": []}]})";
    write_file(file, text);
    const AppConfig loaded = load_config(services);
    EXPECT_TRUE(kept_aside().empty());
    ASSERT_EQ(loaded.hubs.size(), 5u);
    EXPECT_EQ(loaded.hubs[0].shortcut, "Ctrl+Alt+W") << "kept in its one spelling";
    EXPECT_EQ(loaded.hubs[1].shortcut, std::nullopt) << "Shift and a letter would take the letter from every program";
    EXPECT_EQ(loaded.hubs[2].shortcut, std::nullopt);
    EXPECT_EQ(loaded.hubs[3].shortcut, std::nullopt) << "the first hub keeps a repeated combination";
    EXPECT_EQ(loaded.hubs[4].shortcut, std::nullopt);
    EXPECT_EQ(read_file(file), text) << "loading writes nothing back";

    ASSERT_TRUE(save_config(services, loaded));
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("\"monitor\": 0,\n      \"shortcut\": \"Ctrl+Alt+W\",\n      \"items\""), std::string::npos) << saved;
    // The search starts at hub b, past the one key that hub a rightly has.
    EXPECT_EQ(saved.find("\"shortcut\"", saved.find("\"id\": \"b\"")), std::string::npos)
        << "a hub without a shortcut writes no key, as files from before shortcuts";
    EXPECT_EQ(parse_config_file(saved).value(), loaded);
}

TEST_F(ConfigFile, HubsWithARepeatedIdGetNewOnesSavedAtOnce)
{
    AppConfig copied;
    // All three start with the id "h" and the second is renamed, which leaves h, other, h: the
    // repeat is not next to the hub it repeats.
    copied.hubs = {hub_with(shortcuts(1)), hub_with(shortcuts(2)), hub_with(shortcuts(3))};
    copied.hubs[1].id = "other";
    ASSERT_TRUE(save_config(services, copied));

    const AppConfig loaded = load_config(services);
    ASSERT_EQ(loaded.hubs.size(), 3u);
    EXPECT_EQ(loaded.hubs[0].id, "h") << "the first keeps its id";
    EXPECT_EQ(loaded.hubs[1].id, "other");
    EXPECT_NE(loaded.hubs[2].id, "h");
    EXPECT_EQ(loaded.hubs[2].id.size(), 36u);
    EXPECT_EQ(loaded.hubs[2].items, copied.hubs[2].items);
    // Reads the file itself to show that loading wrote the new id. Kept in memory only, it would
    // be lost at exit and the file would still hold the repeated one.
    EXPECT_EQ(parse_config_file(read_file(file)).value(), loaded);
}

// Permissions, links, file-size limits and fork are POSIX's; Windows has its own tests.
#ifndef _WIN32
TEST_F(ConfigFile, SavingKeepsPermissionsAndSymbolicLinks)
{
    ASSERT_TRUE(save_config(services, AppConfig{}));
    // Narrows the mode to the owner, so a save that gave the file fresh default permissions would
    // show up below.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    AppConfig changed;
    changed.dwell_ms = 300;
    ASSERT_TRUE(save_config(services, changed));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A new file follows the user's umask.
    fs::remove(file);
    // The umask belongs to the whole process, so it is put back before the assertion that could
    // leave the test. A mask of 077 takes away all group and other bits, leaving read and write
    // for the owner.
    const mode_t before = ::umask(077);
    const auto saved = save_config(services, changed);
    ::umask(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A linked configuration, as dotfile managers make them: the link stays, its target changes.
    const fs::path elsewhere = root.path() / "dotfiles" / "nimbrel.json";
    fs::create_directories(elsewhere.parent_path());
    fs::rename(file, elsewhere);
    // A relative link is resolved from the folder that holds it, so the target is worked out from
    // there: ../dotfiles/nimbrel.json.
    fs::create_symlink(fs::relative(elsewhere, folder), file);
    changed.dwell_ms = 500;
    ASSERT_TRUE(save_config(services, changed));
    // symlink_status looks at the link itself, where status would follow it to the target and miss
    // a link replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(load_config(services).dwell_ms, 500u);
    EXPECT_EQ(parse_config_file(read_file(elsewhere))->dwell_ms, 500u);
    for (const auto& entry : fs::directory_iterator(elsewhere.parent_path()))
        EXPECT_EQ(entry.path(), elsewhere) << "nothing else is left beside the target";
}
#endif

TEST_F(ConfigFile, TemporaryFilesOfACutShortSaveAreRemovedAtStart)
{
    ASSERT_TRUE(save_config(services, AppConfig{}));
    // Of these three names only the first may be removed. The second shares its prefix but has a
    // longer ending, and the third belongs to another base name, so neither the prefix nor the
    // ending is enough alone.
    write_file(folder / "config.json.tmp-Ab12Cd", "{\"dwellMs\": 2");
    write_file(folder / "config.json.tmp-notours-long", "kept: not a name we make");
    write_file(folder / "notes.json.tmp-Ab12Cd", "kept: another file's");
    EXPECT_EQ(load_config(services), AppConfig{});
    EXPECT_FALSE(fs::exists(folder / "config.json.tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / "config.json.tmp-notours-long"));
    EXPECT_TRUE(fs::exists(folder / "notes.json.tmp-Ab12Cd"));
}

// Permissions, links, file-size limits and fork are POSIX's; Windows has its own tests.
#ifndef _WIN32
TEST_F(ConfigFile, ASaveThatFailsPartWayLeavesTheOldFileByteForByte)
{
    AppConfig small;
    ASSERT_TRUE(save_config(services, small));
    const std::string before = read_file(file);

    AppConfig large;
    // 50 hubs of 12 entries make 600 shortcuts, far more text than the 4096 bytes allowed below.
    for (int i = 0; i < 50; ++i) large.hubs.push_back(hub_with(shortcuts(12)));
    // A file-size limit makes the write stop part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process. Only the soft limit is lowered, so it can be raised again afterwards.
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit limited = original;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto saved = save_config(services, large);
    // Restored before any assertion, since the limit also covers other files this process writes.
    setrlimit(RLIMIT_FSIZE, &original);

    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
    EXPECT_EQ(read_file(file), before);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "temporary file left behind";
}
#endif

TEST(Rings, FindHubMatchesTheExactIdOrNamesIt)
{
    std::vector<Hub> hubs(3);
    // Two hubs share the id "a" and only the first has a name, so the name tells which one was
    // found.
    hubs[0].id = hubs[2].id = "a";
    hubs[1].id = "b";
    hubs[0].name = "first";
    EXPECT_EQ(find_hub(hubs, "a").value()->name, "first");
    // Neither case nor a trailing space is forgiven, and the error repeats the id exactly as
    // given.
    EXPECT_EQ(find_hub(hubs, "A").error(), "Unknown hub A");
    EXPECT_EQ(find_hub(hubs, "a ").error(), "Unknown hub a ");
}

#ifndef _WIN32
TEST_F(ConfigFile, AKillAtAnyMomentOfASaveLeavesOneWholeFileAndNoLeftovers)
{
    AppConfig small, large;
    for (int i = 0; i < 60; ++i) {
        large.hubs.push_back(hub_with(shortcuts(12)));
        // Distinct ids keep loading from replacing them, which would make the comparisons with
        // large fail.
        large.hubs.back().id = std::to_string(i);
    }
    ASSERT_TRUE(save_config(services, small));
    // The wait before the kill grows by 700 microseconds a round, from 2 ms in round 0 to 15.3 ms
    // in round 19, to reach different moments of a save.
    for (int round = 0; round < 20; ++round) {
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            // The child saves the two configurations in turn and has no way out of the loop, so it
            // never returns into the test runner; only the kill ends it.
            for (bool flip = false;; flip = !flip)
                ignore(save_config(services, flip ? large : small),
                       "killed mid-write; only the file left behind counts");
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 700));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);

        // Parsed straight from disk before load_config runs, because loading could set a broken
        // file aside and hide it.
        const auto survived = parse_config_file(read_file(file));
        ASSERT_TRUE(survived) << "round " << round << ": " << survived.error();
        EXPECT_TRUE(*survived == small || *survived == large) << "round " << round;
        // Loading also clears leftover temporary files, so the folder is scanned only after this
        // call.
        EXPECT_EQ(load_config(services), *survived);
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << "round " << round << ": " << entry.path();
    }
}
#endif
