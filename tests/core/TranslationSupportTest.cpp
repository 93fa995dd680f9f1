// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/TranslationSupport.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "support/LogFolderText.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

using namespace std::string_literals;

using testsupport::TMessageRecorder;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

using TNames = TLanguageController::TLangNames;

// A languages folder with German and French files in the format the program ships.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(FDir / "de.lng",
                  std::string(testsupport::kBom) +
                      ";LangName=Deutsch\r\n"
                      "Scan=Scannen\r\n"
                      "View=Anzeigen\r\n"
                      "Cancel=\r\n"
                      "First line\\nSecond line=Erste Zeile\\nZweite Zeile\r\n"
                      "Scan=Ignoriert\r\n");
        WriteFile(FDir / "fr.lng",
                  std::string(testsupport::kBom) +
                      ";LangName=Fran\xC3\xA7"
                      "ais\n"
                      "Scan=Analyser\n"
                      "View=Afficher\n");
    }

    TTempFolder FDir;
    TLanguageController FC;
};

} // namespace

TEST_F(TranslationTest, InertUntilLanguagesPathIsSet)
{
    EXPECT_EQ(FC.Translate("a\\nb"), "a\\nb");
    EXPECT_EQ(FC.CurrentLanguage(), "");
    FC.SetLanguagesPath(FDir.Path());
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    EXPECT_EQ(FC.Translate("a\\nb"), "a\\nb");
}

TEST_F(TranslationTest, ScanListsFilesAfterBuiltInEnglish)
{
    WriteFile(FDir / "ES.LNG", "Scan=Analizar\n");   // no header: empty name; code lower-cased
    WriteFile(FDir / "sub/ru.lng", ";LangName=X\n"); // sub-folders are not searched
    WriteFile(FDir / "notes.txt", ";LangName=Y\n");
    FC.SetLanguagesPath(FDir.Path());
    EXPECT_EQ(FC.SupportedLanguages(),
              (TNames{{"en", "English"},
                      {"es", ""},
                      {"de", "Deutsch"},
                      {"fr",
                       "Fran\xC3\xA7"
                       "ais"}}));

    FC.SetCurrentLanguage("es");
    EXPECT_EQ(FC.Translate("Scan"), "Analizar");
    EXPECT_EQ(FC.LanguageFileName(), FDir / "ES.LNG");
}

TEST_F(TranslationTest, MissingFolderOffersOnlyEnglish)
{
    FC.SetLanguagesPath(FDir / "nowhere");
    EXPECT_EQ(FC.SupportedLanguages(), (TNames{{"en", "English"}}));
    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    EXPECT_EQ(FC.Translate("Scan"), "Scan");
}

TEST_F(TranslationTest, EscapingOfLineBreaksAndEqualsSigns)
{
    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("de");
    struct TCase {
        const char* In;
        const char* Out;
    } cases[] = {
        {"", ""},
        {"Scan", "Scannen"},  // first line of a key wins
        {"Cancel", "Cancel"}, // empty value: English
        {"Unknown", "Unknown"},
        {"Scan=Scannen", "Scan=Scannen"}, // no key holds "="
        {"First line\r\nSecond line", "Erste Zeile\nZweite Zeile"},
        {"First line\nSecond line", "Erste Zeile\nZweite Zeile"},
        {"First line\rSecond line", "First line\rSecond line"}, // a lone CR is no line break
        // Only a file's texts write line breaks as "\n": any other text comes back as given, so a
        // path put into a message keeps its backslash.
        {"C:\\new folder", "C:\\new folder"},
        {"/tmp/a\\nb\nsecond line", "/tmp/a\\nb\nsecond line"},
        {"a\r\nb", "a\r\nb"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FC.Translate(c.In), c.Out) << c.In;
}

TEST_F(TranslationTest, ReverseTableSwitchesShownTextsBetweenLanguages)
{
    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("de");
    std::string caption = FC.Translate("Scan");
    std::string twoLines = FC.Translate("First line\nSecond line");
    EXPECT_EQ(caption, "Scannen");

    FC.SetCurrentLanguage("en");
    caption = FC.Translate(caption);
    twoLines = FC.Translate(twoLines);
    EXPECT_EQ(caption, "Scan");
    EXPECT_EQ(twoLines, "First line\nSecond line");

    FC.SetCurrentLanguage("de");
    caption = FC.Translate(caption);
    FC.SetCurrentLanguage("fr");
    EXPECT_EQ(FC.Translate(caption), "Analyser");
    EXPECT_EQ(FC.Translate("Anzeigen"), "Afficher"); // German stays known after leaving German
    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.Translate("Afficher"), "Anzeigen");
}

TEST_F(TranslationTest, LaterLineWinsInReverseTable)
{
    WriteFile(FDir / "xx.lng", ";LangName=Test\nOpen=Same\nShow=Same\n");
    WriteFile(FDir / "yy.lng", ";LangName=Test2\nOpen=Open-Y\nShow=Show-Y\n");
    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("xx");
    EXPECT_EQ(FC.Translate("Open"), "Same");
    FC.SetCurrentLanguage("yy");
    EXPECT_EQ(FC.Translate("Same"), "Show-Y");
}

TEST_F(TranslationTest, HeaderNotOnFirstLineStillNamesLanguageButFirstLineNeverMapsBack)
{
    WriteFile(FDir / "xx.lng", "Scan=Scan-X\n;LangName=Test\nView=View-X\n");
    FC.SetLanguagesPath(FDir.Path());
    EXPECT_EQ(FC.SupportedLanguages().back(), (std::pair<std::string, std::string>{"xx", "Test"}));
    FC.SetCurrentLanguage("xx");
    EXPECT_EQ(FC.Translate("View"), "View-X");
    FC.SetCurrentLanguage("en");
    EXPECT_EQ(FC.Translate("View-X"), "View");
    EXPECT_EQ(FC.Translate("Scan-X"), "Scan-X");  // first line is not in the reverse table
    EXPECT_EQ(FC.Translate("Test"), ";LangName"); // the header's value maps back to its key
}

TEST_F(TranslationTest, EnglishFileMakesEnglishAppearTwiceAndTranslates)
{
    WriteFile(FDir / "en.lng", ";LangName=English (UK)\nColor=Colour\n");
    FC.SetLanguagesPath(FDir.Path());
    const TNames& names = FC.SupportedLanguages();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], (std::pair<std::string, std::string>{"en", "English"}));
    EXPECT_EQ(names[2], (std::pair<std::string, std::string>{"en", "English (UK)"}));
    EXPECT_EQ(FC.Translate("Color"), "Colour"); // "en" was current and now has a table
}

TEST_F(TranslationTest, SelectionRulesAndAnnouncements)
{
    TMessageRecorder<TUpdateTranslationsMessage> updates;
    int hookCalls = 0;
    FC.SetRetranslateHook([&] { ++hookCalls; });
    FC.SetLanguagesPath(FDir.Path());
    EXPECT_EQ(updates.Count(), 1);
    EXPECT_EQ(updates.LastSender(), nullptr);

    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.CurrentLanguage(), "de");
    FC.SetCurrentLanguage(""); // keeps "de" but announces again
    EXPECT_EQ(FC.CurrentLanguage(), "de");
    EXPECT_EQ(FC.Translate("Scan"), "Scannen");
    FC.SetCurrentLanguage("DE"); // codes are lower-case; "DE" is unknown
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    FC.SetCurrentLanguage("it");
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    EXPECT_EQ(FC.LanguageFileName(), "");
    EXPECT_EQ(updates.Count(), 5);
    EXPECT_EQ(hookCalls, 5);
}

// Tests walk the program in each language and collect what the file lacks; English and an
// unloaded file report nothing, and texts the file has (or turns back into English) are not missing.
TEST_F(TranslationTest, MissingTextHookNamesWhatTheFileLacks)
{
    std::vector<std::string> missing;
    FC.SetMissingTextHook([&](const std::string& aKey) { missing.push_back(aKey); });
    FC.Translate("Nowhere");
    FC.SetLanguagesPath(FDir.Path());
    FC.Translate("Nowhere");
    EXPECT_TRUE(missing.empty()) << "English has no file to lack anything";

    FC.SetCurrentLanguage("fr");
    FC.Translate("Scan");
    FC.Translate("Analyser");
    FC.Translate("Not in the file\r\nat all");
    EXPECT_EQ(missing, std::vector<std::string>{"Not in the file\\nat all"});
    FC.SetMissingTextHook({});
}

TEST_F(TranslationTest, HookAndListenersSeeNewLanguage)
{
    FC.SetLanguagesPath(FDir.Path());
    std::string seen;
    FC.SetRetranslateHook([&] { seen = FC.Translate("Scan"); });
    FC.SetCurrentLanguage("fr");
    EXPECT_EQ(seen, "Analyser");
    FC.SetLanguagesPath(FDir.Path()); // re-initialising keeps "fr" and translates during it
    EXPECT_EQ(seen, "Analyser");
}

TEST_F(TranslationTest, FileRemovedAfterScanEmptiesTableButKeepsCode)
{
    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.LanguageFileName(), FDir / "de.lng");
    std::filesystem::remove(FDir / "de.lng");
    EXPECT_EQ(FC.LanguageFileName(), "");
    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.CurrentLanguage(), "de");
    EXPECT_EQ(FC.Translate("View"), "View");
    EXPECT_EQ(FC.Translate("Anzeigen"), "View"); // the reverse table is never cleared
}

TEST_F(TranslationTest, UnreadableFileRaisesToCallerAndKeepsTheLanguageInUse)
{
    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("de");
    const std::string before = FC.Translate("Scan");
    ASSERT_NE(before, "Scan");

    // A listed file that can no longer be read (here it became a folder after the listing, which
    // stops root as well): the switch fails and the language in use stays whole.
    std::filesystem::remove(FDir / "fr.lng");
    std::filesystem::create_directory(FDir / "fr.lng");
    EXPECT_THROW(FC.SetCurrentLanguage("fr"), std::runtime_error);
    EXPECT_EQ(FC.CurrentLanguage(), "de");
    EXPECT_EQ(FC.Translate("Scan"), before);

    FC.SetLanguagesPath(FDir.Path()); // not a regular file: no longer listed
    EXPECT_EQ(FC.SupportedLanguages().size(), 2u);

    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    std::filesystem::permissions(FDir / "de.lng", std::filesystem::perms::none);
    EXPECT_THROW(FC.SetCurrentLanguage("de"), std::runtime_error);
    // Listing the folder again passes it over, and English takes its place.
    FC.SetLanguagesPath(FDir.Path());
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    EXPECT_EQ(FC.SupportedLanguages().size(), 1u);
}

// At start-up one bad file must not cost the program: it starts in English, or in the language
// chosen when that one can be read, and the log says which file was passed over and why.
TEST_F(TranslationTest, BadFileIsPassedOverWithALogEntry)
{
    AppLog().Initialize("Quarvel", "qrv", FDir / "logs", 7, TLogLevel::All);
    struct TLogOff {
        std::string Folder;
        ~TLogOff() { AppLog().Initialize("Quarvel", "qrv", Folder, 7, TLogLevel::None); }
    } logOff{FDir / "logs"};
    // Larger than any language file can be: never read into memory.
    std::filesystem::resize_file(FDir / "de.lng", 17U << 20);

    FC.SetLanguagesPath(FDir.Path());
    FC.SetCurrentLanguage("de");
    EXPECT_EQ(FC.CurrentLanguage(), "en");
    EXPECT_EQ(FC.SupportedLanguages(),
              (TNames{{"en", "English"},
                      {"fr",
                       "Fran\xC3\xA7"
                       "ais"}}));
    FC.SetCurrentLanguage("fr");
    EXPECT_EQ(FC.Translate("Scan"), "Analyser");

    const std::string log = testsupport::LogFolderText(FDir / "logs");
    const std::string entry = "[Warning]: Cannot read the language file " + (FDir / "de.lng") + ": ";
    EXPECT_NE(log.find(applog_detail::Utf8ToUtf16Le(entry)), std::string::npos);
    EXPECT_NE(log.find(applog_detail::Utf8ToUtf16Le("; the language is not offered\r\n")), std::string::npos);
}

TEST_F(TranslationTest, GarbageFilesLoadWhateverLinesTheyHave)
{
    WriteFile(FDir / "g1.lng",
              "\xFF\xFE"
              "S\0c\0a\0n\0=\0X\0\n"s);
    WriteFile(FDir / "g2.lng", "\0\0=\xFF\xFE\r\r\r="s);
    WriteFile(FDir / "g3.lng", "");
    FC.SetLanguagesPath(FDir.Path());
    ASSERT_EQ(FC.SupportedLanguages().size(), 6u);
    FC.SetCurrentLanguage("g1");
    EXPECT_EQ(FC.Translate("Scan"), "X\xEF\xBF\xBD"); // the odd byte becomes U+FFFD
    FC.SetCurrentLanguage("g2");
    FC.SetCurrentLanguage("g3");
    EXPECT_EQ(FC.CurrentLanguage(), "g3");
    EXPECT_EQ(FC.Translate("Scan"), "Scan");
}

TEST(TranslationGlobal, FreeTranslateUsesProcessController)
{
    TTempFolder dir;
    WriteFile(dir / "de.lng", ";LangName=Deutsch\nScan=Scannen\n");
    LanguageController().SetLanguagesPath(dir.Path());
    LanguageController().SetCurrentLanguage("de");
    EXPECT_EQ(Translate("Scan"), "Scannen");
    EXPECT_EQ(&LanguageController(), &LanguageController());
    LanguageController().SetCurrentLanguage("en");
    EXPECT_EQ(Translate("Scannen"), "Scan");
}
