/*
 * Checks how typed key combinations are read: accepted spellings must come out in one canonical
 * form, and refused ones must carry an error that says why. Both tables pair the typed text with
 * what is expected, and refusals are matched by a fragment of the message, so the rest of the
 * wording may change.
 */
#include <gtest/gtest.h>

#include "config/key_combination.hpp"

using namespace nimbrel::config;

TEST(KeyCombination, ReadsAnySpellingAndKeepsOneForm)
{
    // Case is ignored and modifiers are put in a fixed order, so "Super+Shift+1" becomes
    // "Shift+Super+1". A function key may stand alone or with Shift only.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+Alt+W", "Ctrl+Alt+W"},
        {"alt+ctrl+w", "Ctrl+Alt+W"},
        {"Super+Shift+1", "Shift+Super+1"},
        {"F5", "F5"},
        {"shift+f12", "Shift+F12"},
        {"Ctrl+F24", "Ctrl+F24"},
        {"Ctrl+Alt+pageup", "Ctrl+Alt+PageUp"},
        {"Super+SPACE", "Super+Space"},
    };
    for (const auto& [typed, kept] : cases) {
        const auto canonical = canonical_key_combination(typed);
        ASSERT_TRUE(canonical) << typed << ": " << canonical.error();
        EXPECT_EQ(*canonical, kept) << typed;
    }
}

TEST(KeyCombination, RefusesWhatCannotBeBoundWithAReason)
{
    // An empty part between or after plus signs counts as a name: "Ctrl+" ends in an empty key,
    // and "Ctrl++" has an empty modifier.
    const std::pair<const char*, const char*> cases[] = {
        {"", "cannot be empty"},
        {"W", "needs Ctrl, Alt or Super"},
        {"Shift+W", "needs Ctrl, Alt or Super"},
        {"Ctrl+Ctrl+W", "names Ctrl twice"},
        {"Ctrl+Meta+W", "\"Meta\" is not a modifier"},
        {"Ctrl+W+E", "more than one key"},
        {"Ctrl+", "ends in \"\""},
        {"Ctrl+Alt+Escape", "not a key a shortcut can use"},
        {"Ctrl+F25", "not a key a shortcut can use"},
        {"Ctrl+F0", "not a key a shortcut can use"},
        {"Ctrl+é", "not a key a shortcut can use"},
        {"Ctrl++", "is not a modifier"},
    };
    for (const auto& [typed, reason] : cases) {
        const auto parsed = parse_key_combination(typed);
        ASSERT_FALSE(parsed) << typed << " was read";
        EXPECT_NE(parsed.error().find(reason), std::string::npos) << typed << ": " << parsed.error();
    }
}

TEST(KeyCombination, AHugeRefusedShortcutIsQuotedOnlyInPart)
{
    // The input is 100,005 characters long, yet the message must stay under 1,000 bytes while
    // still showing how the input began.
    const std::string typed = "Ctrl+" + std::string(100'000, 'Q');
    const auto parsed = parse_key_combination(typed);
    ASSERT_FALSE(parsed);
    EXPECT_LT(parsed.error().size(), 1'000u) << "the refusal quotes the whole input";
    EXPECT_NE(parsed.error().find("Ctrl+QQQ"), std::string::npos) << parsed.error();
    EXPECT_NE(parsed.error().find("\xE2\x80\xA6"), std::string::npos) << "an ellipsis shows where it was cut";
}
