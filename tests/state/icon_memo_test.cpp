#include "state/icon_memo.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace nimbrel;

namespace {

state::IconMemo::Entry entry(std::string url)
{
    return {"/icons/x.png", {}, std::move(url)};
}

std::string url_of(state::IconMemo& memo, std::string_view text)
{
    const auto found = memo.find(text);
    return found ? found->url : "(none)";
}

}  // namespace

TEST(IconMemo, ThePathsLeastRecentlyAskedGoFirstPastTheCapacity)
{
    state::IconMemo memo(3);
    for (const char* text : {"a", "b", "c"}) memo.keep(text, entry(std::string("url ") + text));
    // Asking keeps "a"; keeping "b" again replaces its answer and keeps it too.
    EXPECT_EQ(url_of(memo, "a"), "url a");
    memo.keep("b", entry("url b2"));
    memo.keep("d", entry("url d"));
    EXPECT_EQ(memo.size(), 3u);
    EXPECT_EQ(url_of(memo, "c"), "(none)");
    EXPECT_EQ(url_of(memo, "b"), "url b2");

    memo.keep("e", entry("url e"));  // "a" is now the oldest
    EXPECT_EQ(url_of(memo, "a"), "(none)");
    memo.forget("b");
    memo.forget("never kept");
    EXPECT_EQ(memo.size(), 2u);
    EXPECT_EQ(url_of(memo, "d"), "url d");
    EXPECT_EQ(url_of(memo, "e"), "url e");

    // Texts are kept exactly: no case folding, no trimming.
    memo.keep("D", entry("url D"));
    memo.keep("d ", entry("url d blank"));
    EXPECT_EQ(url_of(memo, "d"), "(none)");
    EXPECT_EQ(url_of(memo, "D"), "url D");
}

TEST(IconMemo, ThreadsAskingKeepingAndForgettingAtOnceSeeOnlyWholeEntries)
{
    // Fewer places than texts, so that entries are evicted all the time.
    state::IconMemo memo(4);
    const auto work = [&](int seed) {
        for (int i = 0; i < 5000; ++i) {
            const std::string text = "path " + std::to_string((i * 7 + seed) % 9);
            if (const auto found = memo.find(text)) {
                EXPECT_EQ(found->url, "url of " + text);
            }
            if (i % 13 == 0)
                memo.forget(text);
            else
                memo.keep(text, entry("url of " + text));
        }
    };
    std::vector<std::thread> threads;
    for (int seed = 0; seed < 4; ++seed) threads.emplace_back(work, seed);
    for (auto& thread : threads) thread.join();
    EXPECT_LE(memo.size(), 4u);
}
