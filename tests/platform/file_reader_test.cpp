// The reader of files: the program started again in a mode of its own, answering a
// file's facts over a socket. This test program is its own reader, as the program is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "platform/linux/file_reader.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using platform::gio::FileFacts;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> reader_command{"/proc/self/exe", std::string(platform::reader_flag)};

// The processes this one started that are still there.
std::set<pid_t> our_children()
{
    std::set<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream listed(task.path() / "children");
        for (pid_t pid; listed >> pid;) children.insert(pid);
    }
    return children;
}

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
    std::thread(work).join();
}

class FileReader : public ::testing::Test {
protected:
    nimbrel::testing::TempFolder folder;

    std::string put(const std::string& name, const std::string& text, mode_t mode = 0644)
    {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        fs::permissions(path, static_cast<fs::perms>(mode));
        return path.string();
    }
};

}  // namespace

TEST_F(FileReader, AnswersWhatReadingHereWouldForEveryKindOfFile)
{
    const std::string icon = put("icon.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
    fs::create_directory(folder.path() / "sub");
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
    EXPECT_EQ(platform::gio::read_file_facts(paths[3]).value().kind, FileFacts::Kind::other);
}

TEST_F(FileReader, TheReaderHoldsNoDescriptorOfOursButItsSocket)
{
    // Opened as careless code would, without close-on-exec.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    const auto before = our_children();
    const std::string notes = put("notes.txt", "x");
    std::set<pid_t> readers;
    std::set<std::string> held;
    on_new_thread([&] {
        ASSERT_TRUE(platform::read_in_reader(reader_command, notes));
        for (const pid_t pid : our_children())
            if (!before.count(pid)) readers.insert(pid);
        ASSERT_EQ(readers.size(), 1u);
        held = open_descriptors(*readers.begin());
    });
    ::close(leaky);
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
        const auto again = platform::read_in_reader(reader_command, notes);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->path, notes);
    });
}

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1] == platform::reader_flag) return platform::serve_file_reads(STDIN_FILENO, STDOUT_FILENO);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
