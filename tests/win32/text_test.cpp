/*
 * Checks the text helpers in both directions: UTF-8 to UTF-16, text to paths and back, and Windows
 * error codes to readable messages.
 */
#include <gtest/gtest.h>

#include "platform/win32/text.hpp"

using namespace nimbrel::platform::win32;

TEST(Text, Utf8AndUtf16RoundTripEveryPlane)
{
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"C:\\Users\\me\\app.lnk", L"C:\\Users\\me\\app.lnk"},
        {"\xc3\xa9t\xc3\xa9", L"\u00e9t\u00e9"},
        {"\xe6\x97\xa5\xe6\x9c\xac", L"\u65e5\u672c"},
        {"\xf0\x9f\x9a\x80 go", L"\xd83d\xde80 go"},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(widen(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(narrow(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Text, MalformedTextBecomesTheReplacementCharacter)
{
    // The literal is split because a hex escape takes every hex digit that follows, so "\xffb"
    // would not be the byte 0xff and then a b.
    EXPECT_EQ(widen("a\xff"
                    "b"),
              L"a\ufffdb");
    // A high surrogate with no low one after it has no UTF-8 form, so it becomes the three bytes
    // of U+FFFD.
    EXPECT_EQ(narrow(std::wstring(L"a\xd800"
                                  L"b")),
              "a\xef\xbf\xbd"
              "b");
}

TEST(Text, PathsKeepNonAsciiNamesBothWays)
{
    const std::string name =
        "\xc3\x9c"
        "ber \xf0\x9f\x9a\x80.txt";
    const auto path = to_path("C:\\tmp\\" + name);
    EXPECT_EQ(path.filename().native(), L"\u00dcber \xd83d\xde80.txt");
    EXPECT_EQ(path_text(path), "C:\\tmp\\" + name);
}

TEST(Text, OsErrorsAreTheSystemsMessageThenTheCode)
{
    const std::string not_found = error_text(ERROR_FILE_NOT_FOUND);
    const std::string denied = error_text(ERROR_ACCESS_DENIED);
    // Wording depends on the system's language, so the checks cover the suffix and the shape of
    // the message, not its words.
    for (const auto& [text, suffix] :
         {std::pair{not_found, std::string(" (os error 2)")}, std::pair{denied, std::string(" (os error 5)")}}) {
        ASSERT_GT(text.size(), suffix.size()) << text;
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
        const std::string message = text.substr(0, text.size() - suffix.size());
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << "the system's line break is dropped: " << text;
        EXPECT_NE(message.back(), ' ') << text;
    }
    // With the suffixes cut off, this shows that the messages themselves differ, not just their
    // numbers.
    EXPECT_NE(not_found.substr(0, not_found.find(" (os")), denied.substr(0, denied.find(" (os")));
    // A COM result that wraps a Windows error reads as that error; others keep their number.
    EXPECT_EQ(hresult_text(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), denied);
    // E_FAIL is 0x80004005, which wraps no Windows error and reads as -2147467259 when taken as a
    // signed 32-bit number.
    const std::string failed = hresult_text(E_FAIL);
    EXPECT_NE(failed.find(" (os error -2147467259)"), std::string::npos) << failed;
}
