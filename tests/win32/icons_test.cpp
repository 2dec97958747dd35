/*
 * Checks how Windows bitmaps become RGBA pixels and how icon requests are answered for files that
 * exist or are missing. The pixel tests build their own bitmaps, so both row orders and sizes that
 * are too small can be tried without the shell. The request tests call shell::get_icon with
 * services that ask Windows for icons but keep user data in a temporary folder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/win32_services.hpp"
#include "shell/icons.hpp"
#include "testing/png_reading.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using namespace nimbrel::platform::win32;
using nimbrel::testing::pixel;
using nimbrel::testing::Rgba;
namespace fs = std::filesystem;

namespace {

// A 32-bit bitmap whose top half is one colour and bottom half another, stored top
// down or bottom up, as the shell may hand either.
HBITMAP two_band_bitmap(int side, bool top_down, Rgba top, Rgba bottom)
{
    BITMAPINFO layout{};
    layout.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    layout.bmiHeader.biWidth = side;
    // A negative height is how a bitmap header says that the first row in memory is the top one.
    layout.bmiHeader.biHeight = top_down ? -side : side;
    layout.bmiHeader.biPlanes = 1;
    layout.bmiHeader.biBitCount = 32;
    layout.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap and goes with it, so bits must not be freed
    // separately.
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &layout, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(bits);
    for (int row = 0; row < side; ++row) {
        // For a bottom-up bitmap of side 128, memory row 0 is screen row 127 and gets the bottom
        // colour, while memory row 127 is screen row 0 and gets the top one.
        const int shown_row = top_down ? row : side - 1 - row;  // memory order to screen order
        const Rgba c = shown_row < side / 2 ? top : bottom;
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = bytes + (static_cast<std::size_t>(row) * side + x) * 4;
            // Windows stores blue first. Rows of 32-bit pixels need no padding, so the offset is
            // simply the pixel index times 4.
            p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        }
    }
    return bitmap;
}

// GetObjectW answers 0 for a handle that no longer names a bitmap.
bool is_deleted(HBITMAP bitmap)
{
    BITMAP facts{};
    return ::GetObjectW(bitmap, sizeof facts, &facts) == 0;
}

// Real icons from Windows, kept in a folder of the test's own.
class IconsInFolder final : public platform::Services {
public:
    explicit IconsInFolder(fs::path root) : m_root(std::move(root)) {}
    // The one answer not passed on to Win32Services, so that what is stored under the user data
    // root stays out of the real profile.
    Result<fs::path> user_data_root() override { return m_root; }
    Result<void> random_bytes(std::span<std::uint8_t> out) override { return m_real.random_bytes(out); }
    Result<platform::RgbaImage> file_icon(std::string_view path) override { return m_real.file_icon(path); }
    Result<void> launch(std::string_view path) override { return m_real.launch(path); }
    Result<void> open_folder(const fs::path& folder) override { return m_real.open_folder(folder); }
    std::optional<std::string> display_name(std::string_view path) override { return m_real.display_name(path); }

private:
    fs::path m_root;
    Win32Services m_real;
};

}  // namespace

TEST(IconPixels, RowsComeTopFirstAsRgbaWithAlphaKept)
{
    // The bottom colour has four different channels, so swapped red and blue would show. The top
    // one is half transparent with full red, which premultiplying would lower to about 0x80.
    const Rgba top{0xff, 0x00, 0x00, 0x80}, bottom{0x10, 0x20, 0x30, 0xff};
    for (const bool top_down : {true, false}) {
        SCOPED_TRACE(top_down ? "top-down bitmap" : "bottom-up bitmap");
        HBITMAP bitmap = two_band_bitmap(128, top_down, top, bottom);
        ASSERT_NE(bitmap, nullptr);
        const auto image = bitmap_pixels(bitmap, 128);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, 128u);
        EXPECT_EQ(image->height, 128u);
        EXPECT_EQ(pixel(*image, 0, 0), top);
        // Rows 63 and 64 lie on either side of the border between the bands, so being off by one
        // row would show.
        EXPECT_EQ(pixel(*image, 127, 63), top);
        EXPECT_EQ(pixel(*image, 0, 64), bottom);
        EXPECT_EQ(pixel(*image, 127, 127), bottom);
        // bitmap_pixels takes ownership of the bitmap, so the test never deletes it, here or after
        // a failure.
        EXPECT_TRUE(is_deleted(bitmap));
    }
}

TEST(IconPixels, ABitmapSmallerThanAskedIsAFailureAndStillFreed)
{
    // Wine's shell answers a blank 1 x 1 bitmap where Windows would give the icon.
    for (const int side : {1, 64, 127}) {
        HBITMAP bitmap = two_band_bitmap(side, true, {}, {});
        ASSERT_NE(bitmap, nullptr);
        EXPECT_FALSE(bitmap_pixels(bitmap, 128)) << side;
        EXPECT_TRUE(is_deleted(bitmap)) << side;
    }
}

TEST(Icons, AMissingFileAnswersTheAccentSquareAndKeepsNoFile)
{
    nimbrel::testing::TempFolder root, files;
    IconsInFolder services(root.path());
    state::IconMemo memo;
    const std::string missing = path_text(files.path() / "gone.exe");
    const auto answer = shell::get_icon(services, memo, missing);
    ASSERT_TRUE(answer) << answer.error();
    const auto image = nimbrel::testing::decode_data_url(*answer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(image->height, 64u);
    EXPECT_EQ(pixel(*image, 0, 0), (Rgba{0x7e, 0xb8, 0xd4, 0xff}));
    EXPECT_EQ(pixel(*image, 63, 63), (Rgba{0x7e, 0xb8, 0xd4, 0xff}));
    EXPECT_FALSE(fs::exists(root.path() / "Nimbrel" / "icons" / (platform::sha256_hex(missing) + ".png")));
    EXPECT_EQ(shell::get_icon(services, memo, missing).value(), *answer);
}

TEST(Icons, AnExistingFileGivesItsIconOrTheSquareNeverAnError)
{
    // Windows gives the program's icon; Wine's shell gives nothing usable, hence the square.
    nimbrel::testing::TempFolder root;
    IconsInFolder services(root.path());
    state::IconMemo memo;
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The test program itself is a file sure to exist. Its icon may or may not be available, so
    // the size is checked only on success, while get_icon below must answer either way.
    const auto icon = services.file_icon(narrow(self));
    if (icon) {
        EXPECT_GE(icon->width, 128u);
        EXPECT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
    }
    const auto answer = shell::get_icon(services, memo, narrow(self));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(nimbrel::testing::decode_data_url(*answer));
}
