/*
 * Checks how a text gets from its English source to what is shown: looked up in a catalogue,
 * filled with values and, for the page, sent along with its language. The catalogue is shared
 * state set through use_catalogue. A test that needs one holds a CatalogueInUse, which installs a
 * TableCatalogue and takes it out again when the test ends. The checks without a catalogue rely on
 * none being left behind.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "bridge/injected_script.hpp"
#include "support/texts.hpp"

using namespace nimbrel;

namespace {

// A catalogue from a table; "" stands for a translation left empty.
class TableCatalogue final : public Catalogue {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> plurals;  // by singular; the count decides nothing here

    std::string language() const override { return "xx"; }
    const char* find(const char* msgid) const override
    {
        const auto it = texts.find(msgid);
        // Null says the text is not in the table, an empty string that its translation is blank;
        // tr must read English for both. The pointer is into the map's own string, so it lasts
        // only while that entry is untouched.
        return it == texts.end() ? nullptr : it->second.c_str();
    }
    const char* find_plural(const char* singular, const char*, unsigned long) const override
    {
        const auto it = plurals.find(singular);
        return it == plurals.end() ? nullptr : it->second.c_str();
    }
};

// Puts the English source back, so no other test reads this one's catalogue.
struct CatalogueInUse {
    explicit CatalogueInUse(std::unique_ptr<Catalogue> catalogue) { use_catalogue(std::move(catalogue)); }
    ~CatalogueInUse() { use_catalogue(nullptr); }
};

}  // namespace

TEST(Texts, WithoutACatalogueEveryTextIsItsEnglishSource)
{
    EXPECT_EQ(tr("New hub"), "New hub");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 1), "%d shortcut added.");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 0), "%d shortcuts added.");
    EXPECT_EQ(text_language(), "");
}

TEST(Texts, AMissingOrEmptyTranslationReadsEnglishNeverBlank)
{
    auto table = std::make_unique<TableCatalogue>();
    table->texts = {{"New hub", "Neuer Hub"}, {"Save", ""}};
    table->plurals = {{"%d shortcut added.", ""}};
    // Needs a name: an unnamed CatalogueInUse would be destroyed at the end of this statement,
    // before the checks.
    const CatalogueInUse in_use(std::move(table));
    EXPECT_EQ(tr("New hub"), "Neuer Hub");
    EXPECT_EQ(tr("Save"), "Save");
    EXPECT_EQ(tr("Quit Nimbrel"), "Quit Nimbrel");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 3), "%d shortcuts added.");
    EXPECT_EQ(text_language(), "xx");
}

TEST(Texts, FilledTakesValuesInOrderOrByPosition)
{
    const struct {
        const char* pattern;
        std::string expected;
    } cases[] = {
        {"Could not launch %s", "Could not launch /a b"},
        {"%s already opens the hub \"%s\"", "/a b already opens the hub \"Work\""},
        {"\xE2\x80\x98%2$s\xE2\x80\x99 is full at %1$d.", "\xE2\x80\x98Work\xE2\x80\x99 is full at /a b."},
        {"100%% of %s", "100% of /a b"},
        {"%s, %s and %s", "/a b, Work and %s"},  // a slot without a value stays
        {"ends in %", "ends in %"},
        {"%x is no slot", "%x is no slot"},
    };
    // Every pattern gets the same two values, so "%2$s" picks "Work", and a pattern with one plain
    // slot leaves "Work" unused.
    for (const auto& c : cases) EXPECT_EQ(filled(c.pattern, {"/a b", "Work"}), c.expected) << c.pattern;
}

TEST(Texts, ThePageIsToldTheLanguageOfTheHostsTexts)
{
    EXPECT_EQ(bridge::injected_script("x", "c", {}).find("\"language\""), std::string::npos);
    const CatalogueInUse in_use(std::make_unique<TableCatalogue>());
    // The table holds no texts: the language comes from language() alone.
    EXPECT_NE(bridge::injected_script("x", "c", {}).find(R"({"idleAnimations":true,"language":"xx"})"),
              std::string::npos);
}
