#include <gtest/gtest.h>

#include "port/port.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

TEST(FileStamp, ChangesWithTheFileAndOnlyThen)
{
    nimbrel::testing::TempFolder folder;
    const fs::path file = folder.path() / "icon.png";
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The file as first written, long ago; every case changes it from there.
    const auto reset = [&] {
        write_file(file, "four");
        fs::last_write_time(file, long_ago);
        return platform::file_stamp(file).value();
    };
    EXPECT_FALSE(platform::file_stamp(folder.path() / "missing.png"));
    const auto first = reset();
    EXPECT_EQ(platform::file_stamp(file), first);
    EXPECT_EQ(first.size, 4u);

    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"grown, its time kept",
         [&] {
             write_file(file, "fives");
             fs::last_write_time(file, long_ago);
         }},
        {"the same size, written again", [&] { write_file(file, "FOUR"); }},
        {"only its time changed", [&] { fs::last_write_time(file, long_ago + std::chrono::seconds(1)); }},
#ifndef _WIN32
        // MinGW's library sets a file's time in whole seconds.
        {"written a millisecond later", [&] { fs::last_write_time(file, long_ago + std::chrono::milliseconds(1)); }},
        // Windows may give a file put in another's place the old one's creation time.
        {"replaced by another file of the same size and time",
         [&] {
             write_file(folder.path() / "new.png", "FOUR");
             fs::last_write_time(folder.path() / "new.png", long_ago);
             fs::rename(folder.path() / "new.png", file);
         }},
#endif
    };
    for (const auto& c : cases) {
        const auto before = reset();
        c.make();
        EXPECT_NE(platform::file_stamp(file), before) << c.change;
    }
}
