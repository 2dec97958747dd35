#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

#include "platform/win32/run_at_sign_in.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/win32_services.hpp"
#include "testing/png_reading.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;
using namespace nimbrel::platform::win32;
namespace fs = std::filesystem;

TEST(Services, TheDataRootIsTheRoamingApplicationDataFolder)
{
    Win32Services services;
    const auto root = services.user_data_root();
    ASSERT_TRUE(root) << root.error();
    // The environment names the same folder independently of the known-folder API.
    const wchar_t* app_data = ::_wgetenv(L"APPDATA");
    ASSERT_NE(app_data, nullptr);
    EXPECT_EQ(*root, fs::path(app_data));
    EXPECT_TRUE(root->is_absolute());
    EXPECT_TRUE(fs::is_directory(*root));
}

TEST(Services, RandomBytesFillTheWholeBuffer)
{
    Win32Services services;
    std::vector<std::uint8_t> first(64, 0), second(64, 0);
    ASSERT_TRUE(services.random_bytes(first));
    ASSERT_TRUE(services.random_bytes(second));
    EXPECT_NE(first, second);
    // 64 zero bytes by chance is out of the question; a buffer left untouched is not.
    EXPECT_NE(first, std::vector<std::uint8_t>(64, 0));
    EXPECT_TRUE(services.random_bytes({}));
}

TEST(Services, LaunchingAMissingFileAnswersTheSystemsText)
{
    Win32Services services;
    nimbrel::testing::TempFolder folder;
    const std::string missing = path_text(folder.path() / "no such file.txt");
    const auto launched = services.launch(missing);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error(), error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(services.launch("").error(), error_text(ERROR_FILE_NOT_FOUND));
}

TEST(Services, ShellAnswersReadAsTheWindowsErrorsTheyStandFor)
{
    // ShellExecuteW's codes of 32 and below overlap the Windows errors only in part.
    const std::pair<INT_PTR, DWORD> cases[] = {
        {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
        {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
        {0, ERROR_OUTOFMEMORY},
    };
    for (const auto& [answer, code] : cases) EXPECT_EQ(shell_execute_error(answer), code) << answer;
}

TEST(RunAtSignIn, TheValueIsWrittenQuotedReadBackAndRemoved)
{
    // A name of this run's own, so a real installation's value is never touched.
    const std::wstring name = L"NimbrelTest-" + std::to_wstring(::GetCurrentProcessId());
    const fs::path program = L"C:\\Program Files\\Nimbrel \u00e9\\nimbrel.exe";
    ASSERT_EQ(read_run_value(name).value(), std::nullopt);

    ASSERT_TRUE(write_run_value(program, name));
    EXPECT_EQ(read_run_value(name).value(), std::optional<std::wstring>(L"\"" + program.native() + L"\""));
    // Writing again replaces the value rather than adding a second one.
    ASSERT_TRUE(write_run_value(L"D:\\nimbrel.exe", name));
    EXPECT_EQ(read_run_value(name).value(), std::optional<std::wstring>(L"\"D:\\nimbrel.exe\""));

    ASSERT_TRUE(remove_run_value(name));
    EXPECT_EQ(read_run_value(name).value(), std::nullopt);
    EXPECT_TRUE(remove_run_value(name)) << "removing what is not there succeeds";
}

TEST(Png, IsEightBitRgbaWithStraightAlpha)
{
    // Half-transparent colours: any premultiplication would change red, green or blue.
    platform::RgbaImage image{
        2, 2, {0x7e, 0xb8, 0xd4, 0xff, 0xff, 0x00, 0x00, 0x80, 0x10, 0x20, 0x30, 0x01, 0x00, 0x00, 0x00, 0x00}};
    const auto png = platform::encode_png(image);
    ASSERT_TRUE(png) << png.error();
    // The signature, then IHDR: width, height, bit depth 8 and colour type 6 (RGBA).
    ASSERT_GE(png->size(), 33u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->substr(12, 4), "IHDR");
    EXPECT_EQ(png->substr(16, 8), std::string("\0\0\0\x02\0\0\0\x02", 8));
    EXPECT_EQ(static_cast<int>((*png)[24]), 8);
    EXPECT_EQ(static_cast<int>((*png)[25]), 6);
    const auto decoded = nimbrel::testing::decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, image.pixels);
}
