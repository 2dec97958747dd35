// Files that are neither programs nor desktop entries open in the desktop's default
// application for their kind. This program installs its own recording application as
// that default, in private XDG folders set before GLib reads them, and checks what it
// was handed.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/launching.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::read_file;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

namespace {

fs::path g_home;  // the private XDG folders, the recorder and its log

fs::path log_file()
{
    return g_home / "opened.log";
}

void install_recorder()
{
    const fs::path recorder = g_home / "record.sh";
    write_file(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_file().string() + "'\n");
    fs::permissions(recorder, fs::perms::owner_all);
    write_file(g_home / "data" / "applications" / "nimbrel-recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                   " %u\nMimeType=inode/directory;text/plain;x-scheme-handler/https;\n");
    write_file(g_home / "config" / "mimeapps.list",
               "[Default Applications]\ninode/directory=nimbrel-recorder.desktop\n"
               "text/plain=nimbrel-recorder.desktop\nx-scheme-handler/https=nimbrel-recorder.desktop\n");
    setenv("XDG_DATA_HOME", (g_home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
}

// Waits until the recorder has logged `expected` (as a path or as its file URI).
bool recorded(const std::string& expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(read_file(log_file()));
        for (std::string line; std::getline(lines, line);)
            if (line == expected || line == "file://" + expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class DefaultHandler : public ::testing::Test {
protected:
    nimbrel::testing::TempFolder folder;
    platform::LinuxServices services{{}, platform::gtk::toolkit()};
};

}  // namespace

TEST_F(DefaultHandler, AFolderOpensInTheFileManager)
{
    ASSERT_TRUE(shell::launch_path(services, folder.path().string()));
    EXPECT_TRUE(recorded(folder.path().string())) << read_file(log_file());
}

TEST_F(DefaultHandler, ADocumentOpensInItsApplicationEvenWithAnExecuteBit)
{
    const fs::path notes = folder.path() / "notes.txt";
    const fs::path flagged = folder.path() / "copied-from-a-stick.txt";
    write_file(notes, "echo not a program\n");
    write_file(flagged, "echo not a program either\n");
    fs::permissions(flagged, fs::perms::owner_all);

    ASSERT_TRUE(shell::launch_path(services, notes.string()));
    ASSERT_TRUE(shell::launch_path(services, flagged.string()));
    EXPECT_TRUE(recorded(notes.string())) << read_file(log_file());
    EXPECT_TRUE(recorded(flagged.string())) << read_file(log_file());
}

TEST_F(DefaultHandler, ALinkEntryOpensItsAddress)
{
    const fs::path entry = folder.path() / "Site.desktop";
    write_file(entry, "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.invalid/start?a=1&b=2\n");
    ASSERT_TRUE(shell::launch_path(services, entry.string()));
    EXPECT_TRUE(recorded("https://example.invalid/start?a=1&b=2")) << read_file(log_file());
}

TEST_F(DefaultHandler, TheConfigFolderIsCreatedAgainAndOpened)
{
    // The data folder lives under XDG_CONFIG_HOME, the private one here.
    const fs::path data = g_home / "config" / "Nimbrel";
    fs::remove_all(data);
    ASSERT_TRUE(shell::open_config_folder(services));
    EXPECT_TRUE(fs::is_directory(data / "icons"));
    EXPECT_TRUE(recorded(data.string())) << read_file(log_file());
}

int main(int argc, char** argv)
{
    nimbrel::testing::TempFolder home;
    g_home = home.path();
    install_recorder();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
