/*
 * Checks both ends of the page channel: the script put into a page, with label and key filled in,
 * and the test that a message begins with that key.
 */
#include "platform/gtk/transport.hpp"

#include <gtest/gtest.h>

#include "bridge/injected_script.hpp"

using namespace nimbrel::platform::gtk;

namespace {

TEST(Transport, ScriptCarriesTheLabelAsAJavaScriptStringAndTheWindowsKey)
{
    const auto script = nimbrel::bridge::injected_script("orb-1</script>\"'\\", channel_script("0123abcd"), page_facts);
    // Double quote and backslash gain a backslash; the single quote and the closing tag pass
    // unchanged.
    EXPECT_NE(script.find(R"(})("orb-1</script>\"'\\", )"), std::string::npos);
    EXPECT_NE(script.find(R"(const key = "0123abcd";)"), std::string::npos);
    // Every slot is filled; the orbs' glow rests on this renderer.
    EXPECT_EQ(script.find("@"), std::string::npos);
    EXPECT_NE(script.find(R"({"idleAnimations":false})"), std::string::npos);
}

TEST(Transport, OnlyRequestsThatCarryTheKeyCameFromTheTopDocument)
{
    const std::string key = new_frame_key();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_NE(key, new_frame_key());
    const std::string keyed = key + R"({"id":1})";  // the answer views into it
    const auto top = strip_frame_key(keyed, key);
    EXPECT_TRUE(top.top_frame);
    EXPECT_EQ(top.text, R"({"id":1})");
    // No key, a key short of its first character, and nothing at all: each text comes back whole.
    for (const std::string& other : {std::string(R"({"id":1})"), key.substr(1) + "{}", std::string()}) {
        const auto framed = strip_frame_key(other, key);
        EXPECT_FALSE(framed.top_frame) << other;
        EXPECT_EQ(framed.text, other);
    }
    // Every text begins with an empty key, so that case needs its own refusal.
    EXPECT_FALSE(strip_frame_key("{}", "").top_frame) << "a window without a key hears no one";
}

}  // namespace
