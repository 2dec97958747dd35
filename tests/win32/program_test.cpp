/*
 * Opens the built program as a data file and checks its embedded manifest, icon group and version
 * text, without running it.
 */
#include <gtest/gtest.h>

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <winver.h>

#include <string>
#include <vector>

#include "platform/win32/text.hpp"

using namespace nimbrel::platform::win32;

// The resources Windows reads from nimbrel.exe before any of its code runs.
TEST(Program, CarriesItsManifestIconAndVersion)
{
    const std::wstring program = widen(NIMBREL_PROGRAM);
    const HMODULE image = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr) << last_error_text();

    // Type 24 is RT_MANIFEST, and the 14 below is RT_GROUP_ICON.
    const HRSRC manifest = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr) << "no manifest resource";
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(image, manifest)));
    // Resource data has no closing zero, so its length comes from SizeofResource. The copy also
    // stays valid after the library is released.
    const std::string text(bytes, ::SizeofResource(image, manifest));
    EXPECT_NE(text.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << "no icon group";
    ::FreeLibrary(image);

    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::byte> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    // Will point into info, which must outlive it.
    wchar_t* version = nullptr;
    UINT length = 0;
    // The block name joins language and code page in hexadecimal: 0409 is US English, 04B0
    // Unicode.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                                 reinterpret_cast<void**>(&version), &length));
    EXPECT_EQ(narrow(version), NIMBREL_VERSION);
}
