/*
 * Tests the desktop entry that starts the program at login: where it lives, what it says, and how
 * it is switched on and off. The path is worked out from values passed in, and the other functions
 * take the entry's path, so the tests work in temporary folders and leave the user's real
 * configuration alone. Whether autostart is on is read back from the file itself.
 */
#include "platform/linux/autostart.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_folder.hpp"

using namespace nimbrel::platform::gtk;
using nimbrel::testing::read_file;
using nimbrel::testing::TempFolder;

namespace {

TEST(Autostart, EntryLivesUnderTheUsersConfigurationFolder)
{
    struct Case {
        const char* config_home;
        const char* home;
        const char* expected;  // null: no folder can be named
    };
    // An absolute configuration folder wins. Null, empty or relative falls back to .config under
    // the home folder, and if that is not absolute either there is no path to give.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/autostart/nimbrel.desktop"},
        {nullptr, "/home/u", "/home/u/.config/autostart/nimbrel.desktop"},
        {"", "/home/u", "/home/u/.config/autostart/nimbrel.desktop"},
        {"relative", "/home/u", "/home/u/.config/autostart/nimbrel.desktop"},
        {nullptr, nullptr, nullptr},
        {"relative", "also-relative", nullptr},
    };
    for (const auto& c : cases) {
        auto path = autostart_entry_path_for(c.config_home, c.home);
        if (c.expected) {
            ASSERT_TRUE(path.ok()) << c.expected;
            EXPECT_EQ(path->string(), c.expected);
        } else {
            EXPECT_FALSE(path.ok());
        }
    }
}

TEST(Autostart, EnableQueryDisable)
{
    TempFolder home;
    const auto entry = home.path() / "autostart" / "nimbrel.desktop";
    // A missing entry is a plain "off", not an error: the result is dereferenced without a check.
    EXPECT_FALSE(*autostart_enabled(entry));
    ASSERT_TRUE(enable_autostart(entry, "/usr/bin/nimbrel").ok());  // makes the folder too
    EXPECT_TRUE(*autostart_enabled(entry));
    const auto text = read_file(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The leading newline ties the match to the start of a line, so a key such as TryExec would
    // not pass for Exec.
    EXPECT_NE(text.find("\nExec=/usr/bin/nimbrel\n"), std::string::npos);
    ASSERT_TRUE(enable_autostart(entry, "/usr/bin/nimbrel").ok()) << "enabling twice";
    ASSERT_TRUE(disable_autostart(entry).ok());
    EXPECT_FALSE(*autostart_enabled(entry));
    EXPECT_TRUE(disable_autostart(entry).ok()) << "disabling what is not there";
}

TEST(Autostart, AnEntrySwitchedOffBySessionSettingsCountsAsOff)
{
    TempFolder home;
    const auto entry = home.path() / "nimbrel.desktop";
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=nimbrel\n", true},
        {"[Desktop Entry]\nHidden=true\nExec=nimbrel\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\n[Desktop Action x]\nHidden=true\n", true},  // another group's key
    };
    for (const auto& [text, enabled] : cases) {
        // Opening truncates the file and the temporary closes it at the end of the statement, so
        // each query sees just this case's text.
        std::ofstream(entry) << text;
        EXPECT_EQ(*autostart_enabled(entry), enabled) << text;
    }
}

TEST(Autostart, ProgramPathIsQuotedAsTheDesktopEntryFormatWants)
{
    // The backslash case shows both rounds: one in the path becomes two inside the quotes, then
    // four in the file, written as eight in this source. A percent sign is doubled because a
    // single one starts a field code.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/nimbrel", "Exec=/usr/bin/nimbrel\n"},
        {"/opt/My Apps/nimbrel", "Exec=\"/opt/My Apps/nimbrel\"\n"},
        // In quotes $ and " are escaped with a backslash, which the value escapes again.
        {"/opt/a$b/nimbrel", "Exec=\"/opt/a\\\\$b/nimbrel\"\n"},
        {"/opt/say \"hi\"/nimbrel", "Exec=\"/opt/say \\\\\"hi\\\\\"/nimbrel\"\n"},
        {"/opt/back\\slash", "Exec=\"/opt/back\\\\\\\\slash\"\n"},
        {"/opt/100%/nimbrel", "Exec=\"/opt/100%%/nimbrel\"\n"},
    };
    for (const auto& [program, line] : cases)
        EXPECT_NE(autostart_entry_text(program).find(line), std::string::npos) << program << "\n"
                                                                               << autostart_entry_text(program);
}

}  // namespace
