/*
 * Checks how files are replaced, read and recovered on Windows, using real files in a fresh
 * temporary folder. Some replacement tests make the system's own calls; others go through
 * ScriptedFileCalls, which answers chosen error codes and adds up the pauses asked for, so that
 * retries and half-done replacements can be provoked at will. The last test follows an unusable
 * configuration file from loading, through the application state, to the saves that may or may not
 * replace it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "config/config_file.hpp"
#include "platform/fake/fake_services.hpp"
#include "port/port.hpp"
#include "state/app_state.hpp"
#include "platform/win32/file_calls.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using namespace nimbrel::platform::win32;
namespace fs = std::filesystem;
using nimbrel::testing::read_file;
using nimbrel::testing::TempFolder;
using nimbrel::testing::write_file;

namespace {

// Sorted, because directory_iterator promises no order and the tests compare whole lists.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(path_text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Wine's ntdll exports wine_get_version and the Windows one does not. Every process has ntdll
// loaded, so the handle needs no load or release.
bool under_wine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace

TEST(FileReplacement, WritesNewAndExistingFilesByteForByte)
{
    TempFolder folder;
    // Non-ASCII names and CR LF bytes: nothing goes through a code page or text mode.
    const fs::path file = folder.path() / to_path("\xc3\xa9t\xc3\xa9.json");
    // The length is given because the zero inside would otherwise end the string: 13 bytes are
    // spelt out, and the literal's own closing zero makes 14.
    const std::string first("{\r\n\"a\": 1}\n\0\xff", 14);
    ASSERT_TRUE(platform::replace_file(file, first));
    EXPECT_EQ(read_file(file), first);
    ASSERT_TRUE(platform::replace_file(file, "second"));
    EXPECT_EQ(read_file(file), "second");
    ASSERT_TRUE(platform::replace_file(file, ""));
    EXPECT_EQ(read_file(file), "");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"\xc3\xa9t\xc3\xa9.json"}) << "no temporary file left";
}

TEST(FileReplacement, AnExistingFileKeepsItsAttributes)
{
    TempFolder folder;
    const fs::path file = folder.path() / "config.json";
    write_file(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(platform::replace_file(file, "new"));
    EXPECT_EQ(read_file(file), "new");
    EXPECT_TRUE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(FileReplacement, AFailureLeavesTheOldFileAndNoLeftovers)
{
    TempFolder folder;
    const fs::path file = folder.path() / "config.json";
    write_file(file, "old text");
    {
        // Another program holds the file and lets nobody replace it.
        const OwnedHandle holder =
            file_handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // Without FILE_SHARE_DELETE the file can be neither deleted nor renamed while the holder
        // lives. The inner scope closes it before the old text is read back.
        ASSERT_TRUE(holder);
        const auto replaced = platform::replace_file(file, "new text");
        ASSERT_FALSE(replaced);
        EXPECT_NE(replaced.error().find(" (os error "), std::string::npos) << replaced.error();
    }
    EXPECT_EQ(read_file(file), "old text");
    auto names = names_in(folder.path());
    // Wine's ReplaceFileW leaves a backup of its own ("rf….tmp") when it fails; Windows does not.
    if (under_wine())
        std::erase_if(names, [](const std::string& name) { return name.starts_with("rf") && name.ends_with(".tmp"); });
    EXPECT_EQ(names, std::vector<std::string>{"config.json"});

    // A folder that does not exist: the system's text, and nothing made.
    const auto missing = platform::replace_file(folder.path() / "absent" / "config.json", "x");
    ASSERT_FALSE(missing);
    // A missing parent folder gives "path not found"; "file not found" would mean that only the
    // last name was missing.
    EXPECT_EQ(missing.error(), error_text(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

TEST(FileReplacement, LeftoversOfACutShortSaveAreRemovedAndNothingElse)
{
    TempFolder folder;
    const fs::path file = folder.path() / "config.json";
    write_file(file, "kept");
    write_file(folder.path() / "config.json.tmp-Ab12Cd", "cut short");
    write_file(folder.path() / "config.json.tmp-toolong1", "not ours");
    write_file(folder.path() / "other.json.tmp-Ab12Cd", "another file's");
    // Only the first of the three extra files goes: it has this file's name and six characters
    // after the dash. "toolong1" has eight, and the third belongs to other.json.
    platform::remove_replace_leftovers(file);
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"config.json", "config.json.tmp-toolong1", "other.json.tmp-Ab12Cd"}));
}

// The answers ReplaceFileW and MoveFileExW give, one per call, the last one repeated;
// a 0 is the real call. 1176 and 1177 do what Windows does before it answers them: the
// old file is deleted, or renamed away.
class ScriptedFileCalls {
public:
    // The lambdas capture this, so the object must stay where it was built: a copy's calls would
    // still use the scripts and counters of the original.
    ScriptedFileCalls(std::vector<DWORD> replace, std::vector<DWORD> move)
        : m_replace(std::move(replace)), m_move(std::move(move))
    {
        calls.replace = [this](const std::wstring& target, const std::wstring& replacement) -> DWORD {
            const DWORD code = next(m_replace, replace_calls);
            if (code == ERROR_SUCCESS) return system_file_calls().replace(target, replacement);
            // The disk has to match the code. Were the old file left at its path, the cases that
            // end with no file in place could not be reached.
            if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT) ::DeleteFileW(target.c_str());
            if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileW(target.c_str(), (target + L"~away").c_str());
            return code;
        };
        calls.move = [this](const std::wstring& from, const std::wstring& to) -> DWORD {
            const DWORD code = next(m_move, move_calls);
            // A scripted error touches nothing on disk, so the file to be moved stays under its
            // temporary name.
            return code == ERROR_SUCCESS ? system_file_calls().move(from, to) : code;
        };
        // Adding up instead of sleeping keeps the test quick and lets the total wait be compared
        // exactly.
        calls.pause = [this](DWORD milliseconds) { paused_ms += milliseconds; };
    }
    FileCalls calls;
    int replace_calls = 0;
    int move_calls = 0;
    DWORD paused_ms = 0;

private:
    // The counter doubles as the index of the next answer. With the script {ERROR_LOCK_VIOLATION,
    // 0} the first call gets the error, the second 0, and a third 0 again, as the index is capped
    // at 1. The empty check comes first because size() - 1 would wrap around.
    static DWORD next(const std::vector<DWORD>& script, int& count)
    {
        const std::size_t at = static_cast<std::size_t>(count++);
        return script.empty() ? ERROR_SUCCESS : script[std::min(at, script.size() - 1)];
    }
    std::vector<DWORD> m_replace;
    std::vector<DWORD> m_move;
};

std::vector<std::string> temporaries_in(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : names_in(folder))
        if (name.starts_with("config.json.tmp-")) found.push_back(name);
    return found;
}

// Every way the last step of a save can go: what ends in place, how long was waited,
// and whether the new text survives when it cannot be put in place.
TEST(FileReplacement, EveryAnswerOfTheFinalStepKeepsOneWholeCopy)
{
    constexpr DWORD always_held = ERROR_SHARING_VIOLATION;
    // Pauses fall between attempts, so there is one fewer than attempts. The table counts on 25 ms
    // for each: two refusals make 50, three make 75.
    const DWORD whole_wait = (retry_attempts - 1) * retry_pause_ms;
    // Each row gives the two scripts, then the expected outcome. In "old file deleted, the move
    // waits", the replacement deletes the old file and answers its error, the first move is
    // denied, 25 ms are counted, and the second move is real: "new" is in place and no temporary
    // remains.
    const struct {
        const char* name;
        std::vector<DWORD> replace;
        std::vector<DWORD> move;
        bool saved;
        const char* in_place;  // null: no file in place
        DWORD paused_ms;
        // True just where the old file is gone and the move failed, since the temporary is then
        // the only copy of the new text at hand.
        bool temporary_kept;
    } cases[] = {
        {"replaced at once", {0}, {}, true, "new", 0, false},
        {"shared badly, then free", {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, 0}, {}, true, "new", 50, false},
        {"locked, denied, not removable, then free",
         {ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED, ERROR_UNABLE_TO_REMOVE_REPLACED, 0},
         {},
         true,
         "new",
         75,
         false},
        {"held for good", {always_held}, {}, false, "old", whole_wait, false},
        {"a failure that waiting cannot mend", {ERROR_INVALID_PARAMETER}, {}, false, "old", 0, false},
        {"old file deleted, new one moved", {ERROR_UNABLE_TO_MOVE_REPLACEMENT}, {0}, true, "new", 0, false},
        {"old file renamed away, new one moved", {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {0}, true, "new", 0, false},
        {"old file deleted, the move waits",
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT},
         {ERROR_ACCESS_DENIED, 0},
         true,
         "new",
         25,
         false},
        {"old file deleted, the move never succeeds",
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT},
         {ERROR_ACCESS_DENIED},
         false,
         nullptr,
         whole_wait,
         true},
        {"old file renamed away, the move fails",
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
         {ERROR_INVALID_PARAMETER},
         false,
         nullptr,
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "config.json";
        write_file(file, "old");
        ScriptedFileCalls scripted(c.replace, c.move);
        const auto saved = replace_file_with(scripted.calls, file, "new");
        EXPECT_EQ(static_cast<bool>(saved), c.saved) << (saved ? "" : saved.error());
        if (!saved) {
            EXPECT_NE(saved.error().find(" (os error "), std::string::npos) << saved.error();
        }
        if (c.in_place)
            EXPECT_EQ(read_file(file), c.in_place);
        else
            EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(scripted.paused_ms, c.paused_ms);
        const auto temporaries = temporaries_in(folder.path());
        // An ASSERT, because temporaries[0] is read next and must exist.
        ASSERT_EQ(temporaries.size(), c.temporary_kept ? 1u : 0u);
        if (c.temporary_kept) {
            EXPECT_EQ(read_file(folder.path() / temporaries[0]), "new");
            // The next start puts it in place instead of deleting it.
            platform::remove_replace_leftovers(file);
            EXPECT_EQ(read_file(file), "new");
            EXPECT_TRUE(temporaries_in(folder.path()).empty());
        }
    }
}

// No file yet: the new one is moved into place, waiting for a holder the same way.
TEST(FileReplacement, AFirstSaveMovesTheFileAndWaitsForAHolder)
{
    TempFolder folder;
    const fs::path file = folder.path() / "config.json";
    // With no file to replace, the first answer leads straight to the move. That is refused once
    // and then really made, hence one replace call and two move calls below.
    ScriptedFileCalls scripted({ERROR_FILE_NOT_FOUND}, {ERROR_LOCK_VIOLATION, 0});
    ASSERT_TRUE(replace_file_with(scripted.calls, file, "first"));
    EXPECT_EQ(read_file(file), "first");
    EXPECT_EQ(scripted.replace_calls, 1);
    EXPECT_EQ(scripted.move_calls, 2);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"config.json"});
}

// With the file in place, the leftovers of a save are only clutter.
TEST(FileReplacement, LeftoversBesideAFileInPlaceAreRemovedNotRestored)
{
    TempFolder folder;
    const fs::path file = folder.path() / "config.json";
    write_file(file, "kept");
    write_file(folder.path() / "config.json.tmp-Ab12Cd", "older save");
    write_file(folder.path() / "config.json.tmp-Zz99Yy", "cut short");
    // The same call put a temporary back when config.json was gone. Here the file exists, so both
    // leftovers are deleted, even the one holding an older save.
    platform::remove_replace_leftovers(file);
    EXPECT_EQ(read_file(file), "kept");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"config.json"});
}

TEST(ReadFile, GivesTheBytesOrTheSystemsText)
{
    TempFolder folder;
    // Seven bytes by explicit length, as the zero after "PNG" would cut a plain C string to four.
    // Text mode would turn the CR LF into a single LF.
    const std::string bytes("\x89PNG\0\r\n", 7);
    write_file(folder.path() / "a.bin", bytes);
    EXPECT_EQ(platform::read_file(folder.path() / "a.bin").value(), bytes);
    EXPECT_EQ(platform::read_file(folder.path() / "missing").error(), error_text(ERROR_FILE_NOT_FOUND));
    // A file another program holds exclusively still reads as the system's text.
    const fs::path locked = folder.path() / "locked.bin";
    write_file(locked, bytes);
    // Share mode 0 refuses every further open, even for reading, so the file has to be written
    // first. The holder is destroyed before folder, which leaves the file closed when the folder's
    // destructor runs.
    const OwnedHandle holder =
        file_handle(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(platform::read_file(locked).error(), error_text(ERROR_SHARING_VIOLATION));
}

// Another program holds the user's unusable file open without letting it be moved: the
// start cannot keep it aside, and no save may replace it until it can.
TEST(UnusableConfiguration, AFileHeldOpenIsNeverSavedOver)
{
    TempFolder root;
    platform::FakeServices services(root.path());
    const fs::path file = root.path() / "Nimbrel" / "config.json";
    // The lone comma in the array makes this invalid JSON, so the loader cannot use the file,
    // although its first setting is well formed.
    const std::string users_bytes = "{\"dwellMs\": 250, \"hubs\": [,]}";
    fs::create_directories(file.parent_path());
    write_file(file, users_bytes);

    // Reading and writing are shared but deleting is not, and a rename needs that. The loader can
    // therefore read the text but not move the file.
    const HANDLE opened = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE) << ::GetLastError();
    OwnedHandle held(opened);
    auto loaded = config::load_config_file(services);
    ASSERT_TRUE(loaded.set_aside);
    ASSERT_EQ(loaded.set_aside->standing, config::Standing::still_in_place);
    // The state takes over what the loader found out, and so knows at the first save that the
    // user's file is still in place.
    state::AppState state(loaded.config, loaded.set_aside);
    const auto save = [&] {
        return state.change_config([&](config::AppConfig& config) { return config::save_config(services, config); });
    };
    EXPECT_FALSE(save());
    held.reset();
    EXPECT_EQ(read_file(file), users_bytes);

    // With the handle closed, the same save first moves the user's file aside and then writes a
    // new one. The state's record changes to kept_aside and names the copy, which must hold the
    // user's bytes unchanged.
    ASSERT_TRUE(save());
    const auto aside = state.set_aside();
    ASSERT_EQ(aside->standing, config::Standing::kept_aside);
    EXPECT_EQ(read_file(aside->kept_as), users_bytes);
    EXPECT_NE(read_file(file), users_bytes);
}
