/*
 * Checks how a path becomes a shortcut entry: the name derived from it, the fresh id, and the
 * refusals. The name rules run from a table, with Windows and POSIX paths going through the same
 * function. Entries are built with the real random source, except where a fake one has to fail.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/fake/fake_services.hpp"
#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/shortcuts.hpp"

using namespace nimbrel;

namespace {

// A path and the name expected for it. Only the last extension goes, so notes.old.txt gives
// notes.old, while the leading dot of .hidden stays. Trailing separators and single dots are
// passed over. Where no usable name is left, as for a drive root, a bare share, a final .. or
// invalid UTF-8, the name is "Shortcut".
struct NameCase {
    const char* path;
    const char* name;
};

// Windows forms first, then the same rules on POSIX paths.
const NameCase name_cases[] = {
    {"C:\\Users\\me\\Desktop\\Mail.lnk", "Mail"},
    {"  C:\\Tools\\notes.old.txt", "notes.old"},
    {"C:\\", "Shortcut"},
    {"C:", "Shortcut"},
    {"C:\\Tools\\..", "Shortcut"},
    {"D:\\Projects\\.hidden", ".hidden"},
    {"C:\\Games\\", "Games"},
    {"C:\\Games\\\\.\\", "Games"},
    {"C:/Program Files/App/app.exe", "app"},
    {"C:\\Mixed/sep\\file.url", "file"},
    {"C:notes.txt", "notes"},
    {"\\\\server\\share", "Shortcut"},
    {"\\\\server\\share\\", "Shortcut"},
    {"\\\\server\\share\\Reports\\q3.xlsx", "q3"},
    {"C:\\Tools\\README", "README"},
    {"C:\\Tools\\archive.", "archive"},
    {"/home/me/Desktop/Mail.desktop", "Mail"},
    {"/home/me/notes.old.txt", "notes.old"},
    {"/", "Shortcut"},
    {"/home/me/..", "Shortcut"},
    {"/home/me/.hidden", ".hidden"},
    {"/home/me/Games/", "Games"},
    {"/home/me/Games/.", "Games"},
    {".", "Shortcut"},
    {"..", "Shortcut"},
    {"run.sh", "run"},
    {"/opt/\xce\xa9mega/\xe6\x97\xa5\xe8\xa8\x98.txt", "\xe6\x97\xa5\xe8\xa8\x98"},
    {"/home/me/notes.txt ", "notes"},
    {"/home/me/bad\xff.txt", "Shortcut"},
};

}  // namespace

TEST(ShortcutName, FollowsTheNameRules)
{
    for (const auto& c : name_cases) EXPECT_EQ(shell::shortcut_name(c.path), c.name) << "path: [" << c.path << "]";
}

TEST(ShortcutMeta, AnswersAShortcutWithTheUntrimmedPathAndAFreshId)
{
    // The real random source: ids must differ from call to call.
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
    const std::string path = "  C:\\Tools\\notes.old.txt";
    const auto first = shell::shortcut_meta(services, path);
    const auto second = shell::shortcut_meta(services, path);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();

    EXPECT_EQ(first->name, "notes.old");
    // Must hold before the next line, since std::get throws when the variant holds another kind.
    ASSERT_FALSE(first->is_folder());
    // The two leading blanks stay in the stored path, though the name was derived without them.
    EXPECT_EQ(std::get<config::Shortcut>(first->kind).path, path);
    EXPECT_EQ(first->icon, std::nullopt);
    // Lower-case hex only, with 4 as the version digit and 8, 9, a or b opening the fourth group.
    const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first->id, uuid_v4)) << first->id;
    EXPECT_TRUE(std::regex_match(second->id, uuid_v4)) << second->id;
    EXPECT_NE(first->id, second->id);
}

TEST(ShortcutMeta, BlankPathsAreRefused)
{
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
    // Unicode blanks count: no-break space, em space, line separator.
    for (const char* blank : {"", "   ", "\t\r\n", "\xc2\xa0", "\xe2\x80\x83 \xe2\x80\xa8"})
        EXPECT_EQ(shell::shortcut_meta(services, blank).error(), "Empty path") << "[" << blank << "]";
}

TEST(ShortcutMeta, WithoutARandomSourceNoEntryIsMade)
{
    platform::FakeServices services;
    services.fail("random_bytes");
    // The path itself is acceptable, so the error can only come from the random source, and its
    // text arrives unchanged.
    EXPECT_EQ(shell::shortcut_meta(services, "/home/me/a.txt").error(), "no random source");
}
