// The Linux program's texts through glibc's gettext, over the catalogues the build
// compiled from po/. A program of its own: it sets the locale and LANGUAGE.
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/linux/gettext_catalogue.hpp"
#include "support/texts.hpp"
#include "testing/temp_folder.hpp"

using namespace nimbrel;

namespace {

class GettextTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale every system has; LANGUAGE then chooses, as for any gettext program.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        use_catalogue(platform::gettext_catalogue("nimbrel", NIMBREL_LOCALE_FOLDER));
    }
    void TearDown() override
    {
        use_catalogue(nullptr);
        ::unsetenv("LANGUAGE");
    }
    // gettext keeps what it found for the language it chose; setting the text domain
    // again is the documented way to say the environment changed.
    static void speak(const char* languages)
    {
        ::setenv("LANGUAGE", languages, 1);
        textdomain(textdomain(nullptr));
    }
};

}  // namespace

TEST_F(GettextTexts, TheUsersLanguageAnswersWithItsPluralForms)
{
    speak("de");
    EXPECT_EQ(tr("New hub"), "Neuer Hub");
    EXPECT_EQ(text_language(), "de");
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 1), {"1"}), "1 Verknüpfung hinzugefügt.");
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 2), {"2"}), "2 Verknüpfungen hinzugefügt.");
    speak("ru");
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 21), {"21"}), "Добавлен 21 ярлык.");
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 3), {"3"}), "Добавлено 3 ярлыка.");
    EXPECT_EQ(filled(tr_n("%d shortcut added.", "%d shortcuts added.", 5), {"5"}), "Добавлено 5 ярлыков.");
}

TEST_F(GettextTexts, ARegionFallsBackToItsLanguageAndTheListToItsNextEntry)
{
    speak("de_AT");
    EXPECT_EQ(tr("Save"), "Speichern");
    speak("tlh:pt_BR:fr");
    EXPECT_EQ(tr("Save"), "Salvar");
    EXPECT_EQ(text_language(), "pt_BR");
}

TEST_F(GettextTexts, AMissingLanguageOrEntryReadsEnglish)
{
    speak("tlh");
    EXPECT_EQ(tr("New hub"), "New hub");
    EXPECT_EQ(text_language(), "");
    EXPECT_EQ(tr_n("%d shortcut added.", "%d shortcuts added.", 2), "%d shortcuts added.");
    speak("de");
    EXPECT_EQ(tr("A text no catalogue holds"), "A text no catalogue holds");
    EXPECT_EQ(tr_n("%d thing no catalogue counts", "%d things no catalogue counts", 2),
              "%d things no catalogue counts");
}

TEST(LocaleFolder, TheBuildsFolderBesideTheProgramComesFirst)
{
    const nimbrel::testing::TempFolder root;
    const auto program = root.path() / "bin";
    std::filesystem::create_directories(program);
    EXPECT_EQ(platform::find_locale_folder(program, "../share/locale"), root.path() / "share/locale");
    std::filesystem::create_directories(program / "locale");
    EXPECT_EQ(platform::find_locale_folder(program, "../share/locale"), program / "locale");
}
