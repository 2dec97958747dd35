// The reader of files: nimbrel-reader, the program's own small reader, answering a
// file's facts over a socket, and how the program finds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/linux/file_reader.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using platform::gio::FileFacts;
namespace fs = std::filesystem;

namespace {

// The reader the build made, as the program runs it.
const std::vector<std::string> reader_command{NIMBREL_READER};

// The processes this one started that are still there.
std::set<pid_t> our_children()
{
    std::set<pid_t> children;
    // The kernel lists children under the thread that started them, so the main thread's list
    // alone would miss a reader started from another thread.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream listed(task.path() / "children");
        // Extraction fails at the end of the list, or at once if it could not be opened, and that
        // ends the loop.
        for (pid_t pid; listed >> pid;) children.insert(pid);
    }
    return children;
}

// Gives descriptor numbers as text, taken from the names under /proc. The process must still be
// there, or the iterator throws.
std::set<std::string> open_descriptors(pid_t pid)
{
    std::set<std::string> open;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(fd.path().filename().string());
    return open;
}

// Runs `work` on a thread of its own, so it gets a reader of its own.
template <typename Work>
void on_new_thread(Work work)
{
    // Joining before returning lets `work` capture the test's locals by reference. A failed ASSERT
    // inside `work` leaves only that lambda, and the test goes on after this call.
    std::thread(work).join();
}

// Each test gets a fixture, and so a folder, of its own.
class FileReader : public ::testing::Test {
protected:
    nimbrel::testing::TempFolder folder;

    // Writes the text byte for byte and returns the full path as a string, the form in which the
    // reader is asked.
    std::string put(const std::string& name, const std::string& text, mode_t mode = 0644)
    {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        // Replaces the mode outright, so the umask has no say in whether an execute bit is set.
        fs::permissions(path, static_cast<fs::perms>(mode));
        return path.string();
    }
};

}  // namespace

TEST_F(FileReader, AnswersWhatReadingHereWouldForEveryKindOfFile)
{
    const std::string icon = put("icon.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
    fs::create_directory(folder.path() / "sub");
    // The checks at the end pick entries 2, 3 and 4 by position, so new paths belong after those.
    const std::vector<std::string> paths{
        put("notes.txt", "some notes\n"),
        (folder.path() / "sub").string(),
        put("run.sh", "#!/bin/sh\ntrue\n", 0755),
        put("flagged.txt", "only an execute bit\n", 0755),
        put("app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=true\nIcon=" + icon + "\n"),
        put("themed.desktop", "[Desktop Entry]\nType=Application\nName=Themed\nExec=true\nIcon=folder\n"),
        put("bytes-\xFF\xFE.txt", "a name that is no UTF-8\n"),
        (folder.path() / "missing.txt").string(),
        "",
    };
    // Reading in this process sets the expected answer for each path: both must succeed with equal
    // facts, or both fail with the same kind and text.
    on_new_thread([&] {
        for (const auto& path : paths) {
            const auto here = platform::gio::read_file_facts(path);
            const auto there = platform::read_in_reader(reader_command, path);
            ASSERT_EQ(bool(there), bool(here)) << path;
            if (!here) {
                EXPECT_EQ(there.kind(), here.kind()) << path;
                EXPECT_EQ(there.error(), here.error()) << path;
                continue;
            }
            EXPECT_TRUE(*there == *here) << path;
        }
    });
    // Seen from the facts, so the comparison above compares something.
    const auto entry = platform::gio::read_file_facts(paths[4]).value();
    EXPECT_EQ(entry.kind, FileFacts::Kind::desktop_entry);
    EXPECT_TRUE(entry.entry_icon_is_file);
    EXPECT_FALSE(entry.entry_icon_bytes.empty());
    EXPECT_EQ(platform::gio::read_file_facts(paths[2]).value().kind, FileFacts::Kind::program);
    // Same 0755 mode as run.sh but no `#!` line: the execute bit alone does not make a file a
    // program.
    EXPECT_EQ(platform::gio::read_file_facts(paths[3]).value().kind, FileFacts::Kind::other);
}

TEST_F(FileReader, TheReaderHoldsNoDescriptorOfOursButItsSocket)
{
    // Opened as careless code would, without close-on-exec.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    // Taken before the first request, so that children left from elsewhere are not mistaken for
    // the new reader.
    const auto before = our_children();
    const std::string notes = put("notes.txt", "x");
    std::set<pid_t> readers;
    std::set<std::string> held;
    on_new_thread([&] {
        ASSERT_TRUE(platform::read_in_reader(reader_command, notes));
        // Looked up after the answer and from within the thread, so the reader has to outlive the
        // request it served.
        for (const pid_t pid : our_children())
            if (!before.count(pid)) readers.insert(pid);
        ASSERT_EQ(readers.size(), 1u);
        held = open_descriptors(*readers.begin());
    });
    ::close(leaky);
    // An inherited copy of `leaky` would show as one more number. If an ASSERT in the thread
    // failed, `held` is still empty and this fails as well.
    EXPECT_EQ(held, (std::set<std::string>{"0", "1", "2"}));
}

TEST_F(FileReader, AReaderThatDiesIsReplacedAndTheCallStillAnswered)
{
    const std::string notes = put("notes.txt", "x");
    on_new_thread([&] {
        const auto before = our_children();
        ASSERT_TRUE(platform::read_in_reader(reader_command, notes));
        std::set<pid_t> first;
        for (const pid_t pid : our_children())
            if (!before.count(pid)) first.insert(pid);
        ASSERT_EQ(first.size(), 1u);
        ::kill(*first.begin(), SIGKILL);
        // kill() only sends the signal, so this call may meet a reader that is still going down or
        // one already gone. Either way it must come back with facts, not with an error about the
        // lost reader.
        const auto again = platform::read_in_reader(reader_command, notes);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->path, notes);
    });
}

TEST_F(FileReader, TheReaderTakesNoArguments)
{
    // Standard input is /dev/null, so the run cannot wait on a terminal, and what it prints to
    // standard error is dropped.
    const std::string command = std::string(NIMBREL_READER) + " --read-files </dev/null 2>/dev/null";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code, and WEXITSTATUS means something only after
    // a normal exit. A shell that could not find the program would give 127, not 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(FileReader, TheProgramFindsItsReaderBesideItOrWhereItIsInstalled)
{
    // Relative to the program's folder, bin. Paths compare by their text, so bin/../libexec must
    // come back with the `..` resolved to equal `there`.
    const fs::path installed = "../libexec/nimbrel/nimbrel-reader";
    const auto bin = folder.path() / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder.path() / "libexec" / "nimbrel");
    const auto beside = bin / "nimbrel-reader";
    const auto there = folder.path() / "libexec" / "nimbrel" / "nimbrel-reader";
    // What stands at a candidate place; `plain_file` has the same content as `program` but no
    // execute bit.
    enum class Put { none, program, plain_file, folder };
    struct Case {
        const char* what;
        Put beside, there;
        std::optional<fs::path> found;
    };
    const std::vector<Case> cases{
        {"beside the program, as in a build folder", Put::program, Put::none, beside},
        {"where it is installed", Put::none, Put::program, there},
        {"both: the one beside the program", Put::program, Put::program, beside},
        {"one beside that cannot run: the installed one", Put::plain_file, Put::program, there},
        {"a folder of that name beside: the installed one", Put::folder, Put::program, there},
        {"neither", Put::none, Put::none, std::nullopt},
        {"none that can run", Put::plain_file, Put::folder, std::nullopt},
    };
    // Clears the place first, whether it holds a file, a folder or nothing, so no case sees what
    // the one before left.
    const auto put_at = [](const fs::path& place, Put what) {
        fs::remove_all(place);
        if (what == Put::folder) fs::create_directory(place);
        if (what == Put::program || what == Put::plain_file) {
            std::ofstream(place) << "#!/bin/sh\n";
            fs::permissions(place, what == Put::program ? fs::perms(0755) : fs::perms(0644));
        }
    };
    for (const auto& c : cases) {
        put_at(beside, c.beside);
        put_at(there, c.there);
        const auto found = platform::find_reader(bin, installed);
        if (c.found) {
            ASSERT_TRUE(found) << c.what << ": " << found.error();
            EXPECT_EQ(*found, *c.found) << c.what;
        } else {
            ASSERT_FALSE(found) << c.what;
            // The failure needs its own kind, not just any error, so that callers can tell a
            // missing reader from other trouble.
            EXPECT_EQ(found.kind(), ErrorKind::not_found) << c.what;
            // The message names both places, so a broken install is easy to see.
            EXPECT_NE(found.error().find(beside.string()), std::string::npos) << found.error();
            EXPECT_NE(found.error().find(there.string()), std::string::npos) << found.error();
        }
    }
    // An absolute place for the installed reader stands as it is.
    put_at(beside, Put::none);
    put_at(there, Put::program);
    // Nothing is ever put in `elsewhere`, so only the installed place can match. Joining an
    // absolute path onto a folder with `/` yields the absolute path alone.
    EXPECT_EQ(platform::find_reader(folder.path() / "elsewhere", there).value(), there);
}
