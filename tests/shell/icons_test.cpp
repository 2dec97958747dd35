/*
 * Checks how a path becomes an icon in a data URL, and which of three places the answer comes
 * from. get_icon looks for a cache file named by the SHA-256 of the path text; if there is none,
 * it has the services extract the icon and writes the file. An IconMemo in front keeps answers
 * while the file's stamp stays the same. Tests therefore prepare a cache file or a first answer,
 * change something, ask again, and read from the recorded extractions whether the real services
 * were needed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "platform/fake/fake_services.hpp"
#include "platform/gtk/gtk_toolkit.hpp"
#include "platform/linux/linux_services.hpp"
#include "shell/icons.hpp"
#include "testing/png_reading.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using nimbrel::testing::decode_data_url;
using nimbrel::testing::pixel;
using nimbrel::testing::Rgba;
using nimbrel::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The real desktop services with the data folder in a temporary place, counting how
// often an icon is extracted.
class CountingServices final : public platform::Services {
public:
    explicit CountingServices(fs::path root) : m_root(std::move(root)) {}
    Result<fs::path> user_data_root() override { return m_root; }
    Result<void> random_bytes(std::span<std::uint8_t> out) override { return m_real.random_bytes(out); }
    Result<platform::RgbaImage> file_icon(std::string_view path) override
    {
        extractions.emplace_back(path);
        return m_real.file_icon(path);
    }
    Result<void> launch(std::string_view path) override { return m_real.launch(path); }
    Result<void> open_folder(const fs::path& folder) override { return m_real.open_folder(folder); }
    std::optional<std::string> display_name(std::string_view path) override { return m_real.display_name(path); }

    std::vector<std::string> extractions;

private:
    fs::path m_root;
    platform::LinuxServices m_real{{}, platform::gtk::toolkit()};
};

// The colour that fills the whole 64 by 64 square answered when no icon can be had.
constexpr Rgba accent_square{0x7E, 0xB8, 0xD4, 0xFF};

std::string data_url(const std::string& bytes)
{
    return "data:image/png;base64," + platform::base64_encode(bytes);
}

// Writes a file as if it had been written at `when`.
void put_aged(const fs::path& file, const std::string& bytes, fs::file_time_type when)
{
    write_file(file, bytes);
    // Writing sets the time to now, so the stamp has to come second.
    fs::last_write_time(file, when);
}

// Theme icons arrive 128 pixels wide, so the size already rules them out; the loop then wants
// every one of the 4096 pixels to match.
bool is_fallback(const platform::RgbaImage& image)
{
    if (image.width != 64 || image.height != 64) return false;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            if (pixel(image, x, y) != accent_square) return false;
    return true;
}

class Icons : public ::testing::Test {
protected:
    // Must stay ahead of `services` and `icons`, which are built from its path.
    nimbrel::testing::TempFolder data_root;
    nimbrel::testing::TempFolder files;
    CountingServices services{data_root.path()};
    state::IconMemo memo;
    fs::path icons = data_root.path() / "Nimbrel" / "icons";

    std::string file(const std::string& name, const std::string& text = "some text\n") const
    {
        write_file(files.path() / name, text);
        return (files.path() / name).string();
    }
    // Hashes the text exactly as given, so two spellings of one path have two cache files.
    fs::path cache_file(std::string_view path) const { return icons / (platform::sha256_hex(path) + ".png"); }
    std::size_t cached_count() const
    {
        // Counts every entry, so a temporary file left behind would show up too. The folder has to
        // exist, or the iterator throws.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(icons), fs::directory_iterator()));
    }
};

}  // namespace

TEST_F(Icons, ThePathIsExtractedOnceAndThenAnsweredFromItsCacheFile)
{
    const std::string path = file("notes.txt");
    const auto first = shell::get_icon(services, memo, path);
    ASSERT_TRUE(first) << first.error();
    const auto second = shell::get_icon(services, memo, path);
    ASSERT_TRUE(second) << second.error();

    EXPECT_EQ(*second, *first);
    EXPECT_EQ(services.extractions, std::vector<std::string>{path});
    // The answer is exactly the cache file, named by the SHA-256 of the path.
    EXPECT_EQ(*first,
              "data:image/png;base64," + platform::base64_encode(nimbrel::testing::read_file(cache_file(path))));
    EXPECT_EQ(cached_count(), 1u);
}

TEST_F(Icons, CaseAndTrailingBlankVariantsAreSeparateEntries)
{
    // File names on Linux are case-sensitive and may end in a blank, so these texts name three
    // different files, of which two exist.
    const std::string lower = file("report.txt");
    const std::string upper = file("REPORT.txt");
    const std::string blank = lower + " ";
    for (const auto& path : {lower, upper, blank}) ASSERT_TRUE(shell::get_icon(services, memo, path));
    for (const auto& path : {lower, upper}) EXPECT_TRUE(fs::is_regular_file(cache_file(path))) << path;
    EXPECT_EQ(services.extractions, (std::vector<std::string>{lower, upper, blank}));
    EXPECT_EQ(cached_count(), 2u) << "the trailing blank names no file, so it gets none";
    // The trailing blank names no file, so its answer is the square and the others are not.
    EXPECT_TRUE(is_fallback(*decode_data_url(*shell::get_icon(services, memo, blank))));
    EXPECT_FALSE(is_fallback(*decode_data_url(*shell::get_icon(services, memo, lower))));
}

TEST_F(Icons, AMissingFileIsAnsweredTheSquareAndLeavesNoCacheFile)
{
    const std::string path = (files.path() / "later.txt").string();
    // Each round asks for a new name, later.txt0 to later.txt299, so one stray cache file per
    // missing path would add up to 300.
    for (int i = 0; i < 300; ++i) {
        const auto missing = shell::get_icon(services, memo, path + std::to_string(i));
        ASSERT_TRUE(missing) << missing.error();
        EXPECT_TRUE(is_fallback(*decode_data_url(*missing)));
    }
    EXPECT_EQ(cached_count(), 0u);

    // Once the file is there, its own icon shows.
    ASSERT_TRUE(is_fallback(*decode_data_url(*shell::get_icon(services, memo, path))));
    // The square for this very path was answered a moment ago; had it been kept in memory or on
    // disk, the new file would go on showing it.
    file("later.txt");
    const auto drawn = decode_data_url(shell::get_icon(services, memo, path).value());
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(is_fallback(*drawn));
    EXPECT_EQ(cached_count(), 1u);
}

TEST_F(Icons, PastItsCapTheFolderForgetsTheLeastRecentlyUsedIcons)
{
    constexpr std::size_t keep = 5;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(file("file" + std::to_string(i) + ".txt"));
        // Five icons under a cap of five: the folder is full but nothing has to go yet.
        ASSERT_TRUE(shell::get_icon(services, memo, paths.back(), keep));
    }
    // The first was made days ago but is still asked for; the others were made hours ago.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(cache_file(paths[0]), now - std::chrono::hours(72));
    // Gives files 1 to 4 ages of 9, 8, 7 and 6 hours, which makes paths[1] the oldest once
    // paths[0] is used again.
    for (std::size_t i = 1; i < 5; ++i) fs::last_write_time(cache_file(paths[i]), now - std::chrono::hours(10 - i));
    // This question has to renew the time of the 72-hour-old file, or the sixth icon would push
    // out paths[0] instead of paths[1].
    ASSERT_TRUE(shell::get_icon(services, memo, paths[0], keep));

    paths.push_back(file("file5.txt"));
    ASSERT_TRUE(shell::get_icon(services, memo, paths.back(), keep));
    EXPECT_EQ(cached_count(), keep);
    EXPECT_FALSE(fs::exists(cache_file(paths[1]))) << "the least recently used went";
    for (const std::size_t kept : {0, 2, 3, 4, 5}) EXPECT_TRUE(fs::exists(cache_file(paths[kept]))) << kept;
}

TEST_F(Icons, ACacheFileIsAnsweredAsItsBytesWhateverTheyAre)
{
    const std::string path = file("notes.txt");
    ASSERT_TRUE(shell::get_icon(services, memo, path));
    // Not a PNG, yet the bytes are passed on in base64 without being decoded or replaced.
    write_file(cache_file(path), "hello");
    EXPECT_EQ(shell::get_icon(services, memo, path).value(), "data:image/png;base64,aGVsbG8=");
    write_file(cache_file(path), "");
    // An empty cache file is still an answer: the bare prefix, with neither the square nor a new
    // extraction.
    EXPECT_EQ(shell::get_icon(services, memo, path).value(), "data:image/png;base64,");
    EXPECT_EQ(services.extractions.size(), 1u);
}

TEST_F(Icons, AnAnswerComesFromMemoryWhileItsCacheFileIsUntouched)
{
    const std::string path = file("notes.txt");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Seeds the cache before the first question, so nothing needs extracting; the hour of age
    // matters because a very new file's answer is not kept.
    put_aged(cache_file(path), "AAAA", long_ago);
    EXPECT_EQ(shell::get_icon(services, memo, path).value(), data_url("AAAA"));
    EXPECT_EQ(memo.size(), 1u);

    // Other bytes under the very same size, time and file: only an answer from memory
    // still shows the old ones.
    put_aged(cache_file(path), "BBBB", long_ago);
    EXPECT_EQ(shell::get_icon(services, memo, path).value(), data_url("AAAA"));
    // Another path text is another entry, read from its own file.
    write_file(cache_file(path + " "), "CCCC");
    EXPECT_EQ(shell::get_icon(services, memo, path + " ").value(), data_url("CCCC"));
    EXPECT_TRUE(services.extractions.empty());
}

TEST_F(Icons, AnyChangeToTheCacheFileIsAnsweredOnTheNextCall)
{
    const std::string path = file("notes.txt");
    const fs::path cached = cache_file(path);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Written at `tick`, this moment, or an hour ago.
    fs::file_time_type tick;
    // Reads `tick` by reference when it is called, so a case's change carries the same moment as
    // that case's first write.
    const auto put = [&](const fs::path& where, const std::string& bytes, bool aged) {
        put_aged(where, bytes, aged ? long_ago : tick);
    };
    const struct {
        const char* change;
        bool first_aged;  // whether the first answer's file was old enough to keep
        std::function<void()> make;
        const char* now_holds;  // none: the icon is extracted again
    } cases[] = {
        {"written again in place, same size", true, [&] { put(cached, "CCCC", false); }, "CCCC"},
        {"written again, other size, time kept", true, [&] { put(cached, "CCCCC", true); }, "CCCCC"},
        {"written again in place, same size, another time long ago", true,
         [&] { put_aged(cached, "CCCC", long_ago + std::chrono::seconds(1)); }, "CCCC"},
        {"replaced by a file of the same size and time", true,
         [&] {
             // Built beside the old file and renamed over it: size and time agree, so the file's
             // identity is all that tells them apart.
             put(icons / "new", "CCCC", true);
             fs::rename(icons / "new", cached);
         },
         "CCCC"},
        // Two writes in one tick of the file system's clock leave the stamp as it was: an
        // answer is not kept while its file is that new.
        {"written the moment before the first call, then again in the same tick", false,
         [&] { put(cached, "CCCC", false); }, "CCCC"},
        {"deleted", true, [&] { fs::remove(cached); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A new memo for each case, so no answer from an earlier one can be mistaken for a fresh
        // reading.
        state::IconMemo fresh;
        tick = fs::file_time_type::clock::now();
        put(cached, "AAAA", c.first_aged);
        ASSERT_EQ(shell::get_icon(services, fresh, path).value(), data_url("AAAA"));
        const std::size_t extracted = services.extractions.size();
        c.make();
        const auto answer = shell::get_icon(services, fresh, path);
        ASSERT_TRUE(answer) << answer.error();
        // After a deletion the expected bytes are those of the cache file that the call has just
        // written again.
        EXPECT_EQ(*answer, data_url(c.now_holds ? c.now_holds : nimbrel::testing::read_file(cached)));
        EXPECT_EQ(services.extractions.size(), extracted + (c.now_holds ? 0 : 1));
    }

    // A folder in the file's place fails as it would had nothing been kept.
    put(cached, "AAAA", true);
    ASSERT_TRUE(shell::get_icon(services, memo, path));
    // The answer is in `memo` by now; the folder must still be noticed and the kept answer not
    // used.
    fs::remove(cached);
    fs::create_directory(cached);
    // The text is the system's message for the error number; 21 is EISDIR on Linux.
    EXPECT_EQ(shell::get_icon(services, memo, path).error(), "Is a directory (os error 21)");
}

TEST_F(Icons, CallsFromManyThreadsAnswerEveryPathItsOwnBytes)
{
    // More paths than the memo has room for, so threads evict each other's entries, and
    // one cache file swapped between two versions while they ask.
    state::IconMemo small(4);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        // The answers are meant to come from the seeded cache alone. "/files/5" is given the bytes
        // "icon 5", and the check below drops the 7 characters of "/files/" to get the number
        // back.
        paths.push_back("/files/" + std::to_string(i));
        put_aged(cache_file(paths.back()), "icon " + std::to_string(i), long_ago);
    }
    const std::string swapped = paths[0];
    const std::string versions[] = {"icon 0", "icon 0, the second version"};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; !done; ++round) {
            // Each round is stamped one second earlier than the last, so the alternating versions
            // do not repeat a size and time, and the files stay old enough for the memo to keep.
            put_aged(icons / "next", versions[round % 2], long_ago - std::chrono::seconds(round));
            // The rename swaps in a whole file at once; written in place, a reader could catch
            // half of it.
            fs::rename(icons / "next", cache_file(swapped));
        }
    });
    const auto ask = [&](int seed) {
        for (int i = 0; i < 400; ++i) {
            // The seed shifts the start: thread 0 begins with paths[0], thread 3 with paths[3], so
            // different paths compete for the four places from the first calls on.
            const std::string& path = paths[(i + seed) % paths.size()];
            const auto answer = shell::get_icon(services, small, path);
            ASSERT_TRUE(answer) << answer.error();
            if (path == swapped)
                EXPECT_TRUE(*answer == data_url(versions[0]) || *answer == data_url(versions[1])) << *answer;
            else
                EXPECT_EQ(*answer, data_url("icon " + path.substr(7))) << path;
        }
    };
    std::vector<std::thread> askers;
    for (int seed = 0; seed < 4; ++seed) askers.emplace_back(ask, seed);
    for (auto& asker : askers) asker.join();
    // Set after the askers end, so the file keeps changing while they ask, and before the join,
    // which would otherwise not return.
    done = true;
    writer.join();
    EXPECT_LE(small.size(), 4u);
    EXPECT_EQ(shell::get_icon(services, small, swapped).value(),
              data_url(nimbrel::testing::read_file(cache_file(swapped))));
    EXPECT_TRUE(services.extractions.empty());
}

TEST_F(Icons, FolderAndCacheFailuresRejectWithTheSystemsText)
{
    const std::string path = file("notes.txt");

    // A folder where the cache file belongs cannot be read, and is left alone.
    fs::create_directories(cache_file(path));
    EXPECT_EQ(shell::get_icon(services, memo, path).error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(cache_file(path)));

    // A file where the icons folder belongs.
    fs::remove_all(icons);
    // A path that runs through a plain file gives ENOTDIR, 20 on Linux.
    write_file(icons, "not a folder");
    EXPECT_EQ(shell::get_icon(services, memo, path).error(), "Not a directory (os error 20)");

    platform::FakeServices no_root;
    EXPECT_EQ(shell::get_icon(no_root, memo, path).error(), "Could not resolve AppData");
    EXPECT_TRUE(services.extractions.empty());
}

TEST_F(Icons, ACacheFileThatCannotBeWrittenRejectsAndLeavesNothing)
{
    const std::string path = file("notes.txt");
    ASSERT_TRUE(shell::get_icon(services, memo, file("warm.txt")));  // the folders exist now
    // A file-size limit makes the write fail even for root, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns EFBIG, error 27, instead of ending
    // the process.
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit limited = original;
    // Less than the smallest PNG: its signature and header chunk take 33 bytes already. Lowering
    // just the soft limit lets the process raise it again without privileges.
    limited.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto answer = shell::get_icon(services, memo, path);
    // Restored before any check, as the limit covers every file this process writes, a test report
    // included.
    setrlimit(RLIMIT_FSIZE, &original);

    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "File too large (os error 27)");
    EXPECT_FALSE(fs::exists(cache_file(path)));
    // The one file is the icon of warm.txt, so no partial or temporary file is left.
    EXPECT_EQ(cached_count(), 1u);
}

TEST_F(Icons, ADesktopEntryShowsTheIconItNamesTopRowFirst)
{
    const Rgba red{0xE0, 0x10, 0x10, 0xFF}, blue{0x10, 0x10, 0xE0, 0xFF};
    const fs::path picture = files.path() / "app.png";
    write_file(picture, platform::encode_png(nimbrel::testing::two_band_image(32, red, blue)).value());
    const std::string entry = file(
        "tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\nIcon=" + picture.string() + "\n");

    const auto icon = decode_data_url(shell::get_icon(services, memo, entry).value());
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 128u);
    ASSERT_EQ(icon->height, 128u);
    // Rows 10 and 118 of 128 lie well inside the two bands, away from the seam at row 64 where
    // enlarging from 32 may blend the colours. A flipped picture would swap them.
    EXPECT_EQ(pixel(*icon, 64, 10), red);
    EXPECT_EQ(pixel(*icon, 64, 118), blue);
}

TEST_F(Icons, FilesShowTheirKindsThemeIconNeverTheirContent)
{
    const Rgba red{0xE0, 0x10, 0x10, 0xFF};
    // Red all over, so a thumbnail of the content would be red at the centre, which is checked
    // below.
    const auto picture_png = platform::encode_png(nimbrel::testing::two_band_image(128, red, red)).value();
    const std::string picture = file("photo.png", picture_png);
    const std::string text = file("notes.txt");
    const std::string script = file("run.sh", "#!/bin/sh\ntrue\n");
    // Same text and ending as run.sh; the execute bit set below is the difference under test.
    const std::string runnable = file("tool.sh", "#!/bin/sh\ntrue\n");
    fs::permissions(runnable, fs::perms::owner_all);

    const auto icon_of = [&](const std::string& path) {
        const auto answer = shell::get_icon(services, memo, path);
        EXPECT_TRUE(answer) << answer.error();
        // An answer that cannot be decoded becomes an empty image, which the size checks then
        // report.
        return decode_data_url(answer ? *answer : "").value_or(platform::RgbaImage{});
    };
    const auto picture_icon = icon_of(picture);
    const auto text_icon = icon_of(text);
    const auto script_icon = icon_of(script);
    const auto runnable_icon = icon_of(runnable);
    const auto folder_icon = icon_of(files.path().string());
    const auto program_icon = icon_of("/bin/true");

    for (const auto* icon : {&picture_icon, &text_icon, &script_icon, &runnable_icon, &folder_icon, &program_icon}) {
        ASSERT_EQ(icon->width, 128u);
        ASSERT_EQ(icon->height, 128u);
        // Theme icons have a transparent margin; a square fills its corners.
        EXPECT_EQ(pixel(*icon, 0, 0).a, 0);
    }
    EXPECT_NE(pixel(picture_icon, 64, 64), red);
    EXPECT_NE(text_icon.pixels, folder_icon.pixels);
    // An executable script is drawn as a program, the same script without the bit is not.
    EXPECT_EQ(runnable_icon.pixels, program_icon.pixels);
    EXPECT_NE(script_icon.pixels, program_icon.pixels);
}

TEST(IconImages, TheDeliveredPixelsAreKeptExactlyAndBadImagesFallBack)
{
    nimbrel::testing::TempFolder root;
    platform::FakeServices services(root.path());
    state::IconMemo memo;
    // Translucent pixels: nothing may premultiply them or force them opaque.
    const auto translucent = nimbrel::testing::two_band_image(48, {0x20, 0x40, 0x60, 0x80}, {0xFF, 0xEE, 0xDD, 0x01});
    auto short_image = translucent;
    // Drops the last pixel: 48 by 48 pixels of 4 bytes make 9216 bytes, and the 9212 left no
    // longer match the stated size.
    short_image.pixels.resize(short_image.pixels.size() - 4);
    services.set_icon("/exact", translucent);
    services.set_icon("/short", short_image);
    services.set_icon("/empty", platform::RgbaImage{});

    const auto exact = decode_data_url(shell::get_icon(services, memo, "/exact").value());
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->width, 48u);
    EXPECT_EQ(exact->pixels, translucent.pixels);
    for (const char* path : {"/short", "/empty", "/unknown"}) {
        const auto image = decode_data_url(shell::get_icon(services, memo, path).value());
        ASSERT_TRUE(image) << path;
        EXPECT_TRUE(is_fallback(*image)) << path;
    }
    EXPECT_EQ(services.icon_requests, (std::vector<std::string>{"/exact", "/short", "/empty", "/unknown"}));
}

TEST_F(Icons, DesktopEntriesNamingAThemeIconShowIt)
{
    const auto icon_of = [&](const std::string& path) {
        return decode_data_url(shell::get_icon(services, memo, path).value()).value_or(platform::RgbaImage{});
    };
    // A folder is drawn with the theme's inode-directory; an entry's own content type
    // would give a document icon instead.
    const auto folder_icon = icon_of(files.path().string());
    // Without this check, three images that failed to decode would be equally empty and the
    // comparisons below would pass.
    ASSERT_EQ(folder_icon.width, 128u);
    // An application entry, and a link entry, which GIO does not treat as an application.
    const std::string app =
        file("app.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=inode-directory\n");
    const std::string link =
        file("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://a.invalid/\nIcon=inode-directory\n");
    EXPECT_EQ(icon_of(app).pixels, folder_icon.pixels);
    EXPECT_EQ(icon_of(link).pixels, folder_icon.pixels);
}
