// The Windows program's compiled-in catalogues: which one a locale gets, and English
// wherever a language or a text is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/compiled_catalogue.hpp"
#include "support/texts.hpp"

using namespace nimbrel;
using platform::compiled_catalogue;

namespace {

// Gives the index into an entry's forms: 0 for n = 1, 1 for every other count, so 0 and 7 both
// take the second form.
unsigned long two_forms(unsigned long n)
{
    return n != 1;
}

const char* const saved_de[] = {"Gespeichert"};
// In the order of the indexes two_forms returns: the singular at 0, the plural at 1.
const char* const added_de[] = {"%d Verkn\xC3\xBCpfung hinzugef\xC3\xBCgt.",
                                "%d Verkn\xC3\xBCpfungen hinzugef\xC3\xBCgt."};
const char* const saved_pt[] = {"Salvo"};
// Sorted by msgid, as the generated tables are.
const platform::CompiledEntry german[] = {
    {"%d shortcut added.", "%d shortcuts added.", added_de, 2},
    {"Saved", nullptr, saved_de, 1},
};
// Lacks the counted text on purpose of being smaller than the German table; its length of 1 is
// repeated in `languages` and has to match.
const platform::CompiledEntry brazilian[] = {{"Saved", nullptr, saved_pt, 1}};
const platform::CompiledLanguage languages[] = {
    {"de", two_forms, german, 2},
    {"pt_BR", two_forms, brazilian, 1},
};

// Keeps a catalogue in use for one scope. The destructor puts null back even when an assertion
// leaves the test early, so no test inherits another's language.
struct CatalogueInUse {
    explicit CatalogueInUse(std::unique_ptr<Catalogue> catalogue) { use_catalogue(std::move(catalogue)); }
    ~CatalogueInUse() { use_catalogue(nullptr); }
};

}  // namespace

TEST(CompiledTexts, ALocaleFindsItsRegionOrItsLanguage)
{
    // "de-AT" has no table of its own and falls back to "de". "pt-PT" gets English, since the
    // table is for Brazil and there is no plain "pt". "pt_BR.UTF-8" shows that an underscore and
    // an encoding suffix are accepted too.
    const struct {
        const char* locale;
        const char* language;  // nullptr: English
    } cases[] = {
        {"de-DE", "de"},    {"de-AT", "de"},    {"de", "de"},  {"pt-BR", "pt_BR"},      {"pt_BR.UTF-8", "pt_BR"},
        {"pt-PT", nullptr}, {"en-US", nullptr}, {"", nullptr}, {"zh-Hans-CN", nullptr},
    };
    for (const auto& c : cases) {
        const auto catalogue = compiled_catalogue(languages, 2, c.locale);
        if (c.language)
            EXPECT_TRUE(catalogue && catalogue->language() == c.language) << c.locale;
        else
            EXPECT_EQ(catalogue, nullptr) << c.locale;
    }
}

TEST(CompiledTexts, AMissingLanguageOrEntryReadsEnglish)
{
    {
        // The inner scope ends before the German catalogue is put in use; its destructor would
        // otherwise reset the one that follows.
        const CatalogueInUse in_use(compiled_catalogue(languages, 2, "fr-FR"));
        EXPECT_EQ(tr("Saved"), "Saved");
        EXPECT_EQ(text_language(), "");
    }
    const CatalogueInUse in_use(compiled_catalogue(languages, 2, "de-CH"));
    EXPECT_EQ(tr("Saved"), "Gespeichert");
    EXPECT_EQ(tr("Quit Nimbrel"), "Quit Nimbrel");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 1), "%d Verkn\xC3\xBCpfung hinzugef\xC3\xBCgt.");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 7), "%d Verkn\xC3\xBCpfungen hinzugef\xC3\xBCgt.");
    // A counted text is not answered for a plain one of the same English, nor the other way.
    EXPECT_EQ(tr("%d shortcut added."), "%d shortcut added.");
    // "Saved" exists only as a plain entry, so the counted lookup answers the English plural, here
    // the same word, and not "Gespeichert".
    EXPECT_EQ(tr_n("Saved", "Saved", 2), "Saved");
}

TEST(CompiledTexts, TheBuildsTablesHoldEveryShippedLanguage)
{
    const struct {
        const char* locale;
        const char* text;
    } cases[] = {
        {"de-DE", "Neuer Hub"},
        {"fr-FR", "Nouveau hub"},
        {"es-ES", "Nuevo hub"},
        {"pt-BR", "Novo hub"},
        {"ru-RU", "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9 \xD1\x85\xD0\xB0\xD0\xB1"},
        {"zh-CN", "\xE6\x96\xB0\xE5\xBB\xBA\xE6\x9E\xA2\xE7\xBA\xBD"},
        {"ja-JP", "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE3\x83\x8F\xE3\x83\x96"},
        {"ar-SA", "\xD9\x85\xD8\xAD\xD9\x88\xD8\xB1 \xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF"},
    };
    // This overload takes no tables and reads those compiled into the program.
    for (const auto& c : cases) {
        const CatalogueInUse in_use(compiled_catalogue(c.locale));
        EXPECT_EQ(tr("New hub"), c.text) << c.locale;
    }
    // Russian has a separate form for counts such as 3, which a two-form rule could not select.
    // tr_n leaves the placeholder in the text and filled puts the "3" there.
    const CatalogueInUse in_use(compiled_catalogue("ru-RU"));
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 3), {"3"}),
              "\xD0\x94\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xBE 3 "
              "\xD1\x8F\xD1\x80\xD0\xBB\xD1\x8B\xD0\xBA\xD0\xB0.");
}
