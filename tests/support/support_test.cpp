#include <gtest/gtest.h>

#include "support/ignore.hpp"
#include "support/result.hpp"
#include "support/utf8.hpp"
#include "support/uuid.hpp"

using namespace nimbrel;

TEST(Utf8, TrimsUnicodeWhiteSpaceAndCountsScalarValues)
{
    EXPECT_EQ(trim_unicode_space("  Work \t"), "Work");
    EXPECT_EQ(trim_unicode_space("\xE3\x80\x80Work\xC2\xA0\xE2\x80\xA8"), "Work");  // ideographic, no-break, line sep
    EXPECT_EQ(trim_unicode_space("   "), "");
    EXPECT_EQ(trim_unicode_space("a b"), "a b");
    EXPECT_EQ(take_scalars("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(take_scalars("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
    EXPECT_TRUE(is_valid_utf8("plain \xE2\x9C\x93"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));  // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
}

TEST(Uuid, SetsVersionAndVariantBits)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(0xFF);
    EXPECT_EQ(format_uuid_v4(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    bytes.fill(0x00);
    EXPECT_EQ(format_uuid_v4(bytes), "00000000-0000-4000-8000-000000000000");
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureStopsWithItsText)
{
    const Result<int> failed = error("Unknown hub x");
    EXPECT_DEATH((void)failed.value(), "failed result was read \\(Unknown hub x\\)");
    EXPECT_EQ(Result<int>(7).value(), 7);
}

TEST(Ignore, ADroppedFailureLeavesATraceOnlyWhenAskedFor)
{
    // The switch is read once per process; each test runs in a process of its own.
#ifdef _WIN32
    ::_putenv_s("NIMBREL_DEBUG", "1");
#else
    ::setenv("NIMBREL_DEBUG", "1", 1);
#endif
    ::testing::internal::CaptureStderr();
    ignore(Result<int>(error("Unknown hub x")), "tray actions ignore their failures");
    ignore(Result<int>(3), "nothing to say about a success");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nimbrel: dropped (tray actions ignore their failures): Unknown hub x\n");
}
