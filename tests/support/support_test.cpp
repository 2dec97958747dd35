#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "support/handle.hpp"
#include "support/ignore.hpp"
#include "support/os_error.hpp"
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
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
}

TEST(Utf8, RepairShowsEachBadByteAsOneReplacementAndKeepsTheRest)
{
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        std::string given, repaired;
    } cases[] = {
        {"/home/u/Grüße", "/home/u/Grüße"},
        {"/c\xff.lnk", "/c" + bad + ".lnk"},
        {"\xC3", bad},                                       // a sequence cut at the end
        {"\xE2\x9C", bad + bad},                             // each byte of a cut sequence
        {"\xC0\xAF", bad + bad},                             // overlong
        {"\xED\xA0\x80x", bad + bad + bad + "x"},            // surrogate
        {"\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80" + bad},  // a stray continuation after a whole one
    };
    for (const auto& c : cases) EXPECT_EQ(repaired_utf8(c.given), c.repaired) << c.given;
}

TEST(Utf8, AnExcerptCutsLongTextAtACharacterWithAnEllipsis)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string at_limit(quoted_input_scalars, 'a');
    EXPECT_EQ(excerpt(at_limit), at_limit);
    EXPECT_EQ(excerpt(at_limit + "b"), at_limit + ellipsis);
    // Counted in characters: a two-byte character is never split.
    std::string accented;
    for (std::size_t i = 0; i < quoted_input_scalars + 5; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(excerpt(accented), accented.substr(0, 2 * quoted_input_scalars) + ellipsis);
    // Bytes that are no UTF-8 count one each and are kept as they are.
    EXPECT_EQ(excerpt(std::string(quoted_input_scalars + 1, '\xFF')), std::string(quoted_input_scalars, '\xFF') + ellipsis);
    EXPECT_EQ(excerpt(std::string(100'000, '\x80')).size(), 4 * quoted_input_scalars + ellipsis.size());
    EXPECT_EQ(excerpt(""), "");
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

TEST(ResultTest, TheKindAndTheSystemCodeTravelWithTheText)
{
    const auto inner = [](Error failure) -> Result<int> { return failure; };
    const auto outer = [&](Error failure) -> Result<void> {
        NIMBREL_TRY(got, inner(std::move(failure)));
        if (got == 0) return error("unreachable");
        return success();
    };
    const auto through = [&](Error failure) -> Result<void> {
        NIMBREL_CHECK(outer(std::move(failure)));
        return success();
    };

    const Result<void> refused = through(os_error("binding /run/x", ENOENT));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.kind(), ErrorKind::os);
    EXPECT_EQ(refused.failure().os_code, ENOENT);
    EXPECT_EQ(refused.error(), "binding /run/x: " + os_error_text(ENOENT));
    EXPECT_NE(refused.error().find("(os error 2)"), std::string::npos);

    const Result<void> missing = through(error(ErrorKind::not_found, "Unknown hub x"));
    EXPECT_EQ(missing.kind(), ErrorKind::not_found);
    EXPECT_EQ(missing.failure().os_code, 0);
    EXPECT_EQ(missing.error(), "Unknown hub x");
    // A plain text says nothing more specific.
    EXPECT_EQ(Result<void>(error("broken")).kind(), ErrorKind::failed);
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

    // Any kind more telling than a plain failure is named in the trace.
    ::testing::internal::CaptureStderr();
    ignore(Result<void>(error(ErrorKind::not_found, "window pie not found")), "the pie may be gone");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nimbrel: dropped (the pie may be gone): window pie not found [not_found]\n");
}

namespace {
std::vector<int> released;
void note_release(int handle)
{
    released.push_back(handle);
}
using Counted = Handle<int, note_release, -1>;
}  // namespace

TEST(HandleTest, EachHandleIsReleasedOnceByWhoeverOwnsItLast)
{
    released.clear();
    {
        Counted first(3);
        Counted moved(std::move(first));
        EXPECT_FALSE(first);
        Counted other(4);
        other = std::move(moved);  // 4 goes now; 3 lives on in `other`
        EXPECT_EQ(released, std::vector<int>{4});
        Counted empty;
        EXPECT_FALSE(empty);
        Counted given_up(5);
        EXPECT_EQ(given_up.release(), 5);  // a new owner, or a source that ended itself
        Counted written(6);
        *written.out() = 7;  // an out-parameter releases what it held first
        EXPECT_EQ(released, (std::vector<int>{4, 6}));
        Counted zero(0);  // only the chosen null means nothing: 0 is a valid descriptor
        EXPECT_TRUE(zero);
    }
    EXPECT_EQ(released, (std::vector<int>{4, 6, 0, 7, 3}));
}
