// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the language files on Windows, in folders whose names go beyond ASCII (a
// user name with an umlaut puts one into every per-user path): paths stay UTF-8 in the program
// and must reach the system as the same names.
#include "platform/UserLocale.h"
#include "platform/windows/WinString.h"
#include "windows/WinTestFiles.h"

#if QUARVEL_WINDOWS_ENGINE
#include "engine/app/AppSettings.h"
#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"
#endif

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserLocale, IsALanguageNameOfLowerCaseLetters)
{
    const std::string name = UserLocaleName();
    ASSERT_GE(name.size(), 2u) << name;
    ASSERT_LE(name.size(), 3u) << name;
    for (const char c : name)
        EXPECT_TRUE(c >= 'a' && c <= 'z') << name;
}

#if QUARVEL_WINDOWS_ENGINE

// "J\u00fcrgen \u2713" (a user's folder) with German and Russian language files beside it.
class SettingsWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveTree(FRoot);
        ASSERT_TRUE(::CreateDirectoryW(Widen(FRoot).c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(Widen(FDir).c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(Widen(FDir + "\\Languages").c_str(), nullptr));
        PutFile(FDir + "\\Languages\\de.lng", ";LangName=Deutsch\nScan=Scannen\n");
        PutFile(FDir + "\\Languages\\RU.LNG",
                ";LangName=\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9\nScan=\xD0\xA1\n");
        PutFile(FDir + "\\Languages\\notes.txt", "not a language");
        LanguageController().SetLanguagesPath(FDir + "\\Languages");
        LanguageController().SetCurrentLanguage("en");
        AppLog().Initialize("Quarvel", "qrv", FDir + "\\Logs", 7, TLogLevel::All);
        AppLog().SetHooks({.Now = {}, .ThreadId = {}, .ReportFailure = [](const std::string&) {}, .BufferLimit = 0});
    }
    void TearDown() override
    {
        AppLog().Initialize("Quarvel", "qrv", FDir + "\\Logs", 7, TLogLevel::None);
        LanguageController().SetLanguagesPath("");
        RemoveTree(FRoot);
    }

    const std::string FRoot =
        std::string(QUARVEL_FIXTURE_DRIVE) + "\\settings-" + std::to_string(::GetCurrentProcessId());
    const std::string FDir = FRoot + "\\J\xC3\xBCrgen \xE2\x9C\x93";
};

TEST_F(SettingsWinTest, LanguageFilesAreFoundInAFolderBeyondAscii)
{
    const auto& languages = LanguageController().SupportedLanguages();
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages[0], (std::pair<std::string, std::string>{"en", "English"}));
    // Sorted by file name as the system spells it; the code is the name in lower case.
    EXPECT_EQ(languages[1],
              (std::pair<std::string, std::string>{"ru", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"}));
    EXPECT_EQ(languages[2], (std::pair<std::string, std::string>{"de", "Deutsch"}));

    LanguageController().SetCurrentLanguage("de");
    EXPECT_EQ(LanguageController().CurrentLanguage(), "de");
    EXPECT_EQ(Translate("Scan"), "Scannen");
    EXPECT_EQ(LanguageController().LanguageFileName(), FDir + "\\Languages\\de.lng");
}

TEST_F(SettingsWinTest, SavedIntoMissingFoldersAndLoadedBack)
{
    const std::string file = FDir + "\\Roaming\\Quarvel\\Quarvel.appsettings";
    LanguageController().SetCurrentLanguage("de");
    AppSettings().SaveToFile(file);
    EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBF[Preferences]\r\nLanguage=de\r\n\r\n");

    // Other sections survive; the key is found in any letter case.
    PutFile(file, "[Other]\r\nKey=1\r\n[preferences]\r\nlanguage=ru\r\n");
    LanguageController().SetCurrentLanguage("en");
    AppSettings().LoadFromFile(file);
    EXPECT_EQ(AppSettings().LoadedFileName(), file);
    EXPECT_EQ(AppSettings().CurrentLanguage(), "ru");
    AppSettings().SaveToFile(file);
    EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBF[Other]\r\nKey=1\r\n\r\n[preferences]\r\nLanguage=ru\r\n\r\n");
}

#endif

} // namespace
