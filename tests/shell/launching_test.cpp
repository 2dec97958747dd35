/*
 * Checks program launching through the real Linux services and opening the config folder through
 * fake ones. The launching tests write a small shell script into a temporary folder, launch a
 * path, then poll for the marker file that the script leaves behind. The config folder test reads
 * the list of opened folders kept by the fake instead, so it needs no waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fake/fake_services.hpp"
#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/launching.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::read_file;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

namespace {

// Launched programs run detached, so their traces are awaited for a while.
bool appears_within(const fs::path& path, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        // The shell creates the marker empty before pwd writes to it, so existence alone could let
        // a test read it too early.
        if (fs::exists(path, ignored) && fs::file_size(path, ignored) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An upper bound only: a passing test goes on as soon as the marker has content.
constexpr auto patience = std::chrono::seconds(5);

class Launching : public ::testing::Test {
protected:
    nimbrel::testing::TempFolder folder;
    platform::LinuxServices services{{}, platform::gtk::toolkit()};

    // A script that records the folder it ran in.
    fs::path script(const std::string& name, const fs::path& marker) const
    {
        const fs::path path = folder.path() / name;
        // The single quotes keep blanks in the marker's path together, so that path must hold no
        // single quote itself.
        write_file(path, "#!/bin/sh\npwd > '" + marker.string() + "'\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

}  // namespace

TEST_F(Launching, AnExecutableRunsDetachedInItsOwnFolder)
{
    // A blank in the name shows the path is never split into words.
    const fs::path bin = folder.path() / "my tools";
    fs::create_directories(bin);
    const fs::path marker = folder.path() / "ran";
    const fs::path program = script("my tools/say hello.sh", marker);

    ASSERT_TRUE(shell::launch_path(services, program.string()));
    ASSERT_TRUE(appears_within(marker, patience));
    EXPECT_EQ(read_file(marker), bin.string() + "\n");
}

TEST_F(Launching, ADesktopEntryStartsItsApplication)
{
    const fs::path marker = folder.path() / "started";
    const fs::path program = script("start.sh", marker);
    const fs::path entry = folder.path() / "Start.desktop";
    write_file(entry, "[Desktop Entry]\nType=Application\nName=Start\nExec=" + program.string() + "\n");

    ASSERT_TRUE(shell::launch_path(services, entry.string()));
    // Only the start is checked here, not the folder the script ran in.
    EXPECT_TRUE(appears_within(marker, patience));
}

TEST_F(Launching, MissingPathsRejectWithTheirTextAndStartNothing)
{
    const fs::path marker = folder.path() / "ran";
    // The script is real and runnable, so a path cut at its blank or semicolon would leave the
    // marker.
    const fs::path program = script("run.sh", marker);
    const fs::path injected = folder.path() / "injected";
    // Texts that a shell would turn into the script, or into a second command.
    const std::string paths[] = {
        (folder.path() / "missing.desktop").string(),
        program.string() + " --now",
        program.string() + "; touch " + injected.string(),
        "$(touch " + injected.string() + ")",
        "",
    };
    for (const auto& path : paths) EXPECT_EQ(shell::launch_path(services, path).error(), "Could not launch " + path);
    // This must come before the next check, as the wait also gives a stray touch time to act. A
    // pass takes the full half second.
    EXPECT_FALSE(appears_within(marker, std::chrono::milliseconds(500)));
    // touch makes an empty file, which appears_within would not count, so bare existence is
    // tested.
    EXPECT_FALSE(fs::exists(injected));
}

TEST(ConfigFolder, IsCreatedAgainAndOpened)
{
    nimbrel::testing::TempFolder root;
    platform::FakeServices services(root.path());
    const fs::path data = root.path() / "Nimbrel";
    ASSERT_TRUE(shell::open_config_folder(services));
    // Removing the folder after a successful open makes the second call create it again, icons
    // included.
    fs::remove_all(data);

    ASSERT_TRUE(shell::open_config_folder(services));
    EXPECT_TRUE(fs::is_directory(data / "icons"));
    EXPECT_EQ(services.opened_folders, (std::vector<fs::path>{data, data}));

    services.fail("open_folder");
    EXPECT_EQ(shell::open_config_folder(services).error(), "cannot open folder");
    platform::FakeServices no_root;
    EXPECT_EQ(shell::open_config_folder(no_root).error(), "Could not resolve AppData");
}
