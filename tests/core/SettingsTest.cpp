// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/app/AppSettings.h"
#include "engine/core/AppLog.h"
#include "engine/core/IniFile.h"
#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"
#include "engine/history/AppHistory.h"
#include "support/FileSizeLimit.h"

#include "support/MessageRecorder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <streambuf>

#include <sys/resource.h>
#include <unistd.h>

using testsupport::kBom;
using testsupport::ReadFile;
using testsupport::TScopedEnv;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace fs = std::filesystem;

TEST(IniFile, SectionsAndKeysIgnoreCaseAndBlanks)
{
    TIniFile ini;
    ini.Parse("\xEF\xBB\xBF; comment\n[ preferences ]\r\n  language = ru \r\n#x=y\n[Other]\nLanguage=fr\n");
    EXPECT_EQ(ini.ReadString("Preferences", "Language"), "ru");
    EXPECT_EQ(ini.ReadString("PREFERENCES", "x"), std::nullopt); // comment line
    EXPECT_EQ(ini.ReadString("Missing", "Language"), std::nullopt);
    EXPECT_EQ(ini.ReadString("other", "LANGUAGE"), "fr");
}

TEST(IniFile, WritesCrLfWithBomAndOneEmptyLineAfterEverySection)
{
    TIniFile ini;
    ini.Parse("");
    ini.WriteString("Preferences", "Language", "de");
    EXPECT_EQ(ini.Serialize(), std::string(kBom) + "[Preferences]\r\nLanguage=de\r\n\r\n");

    // Existing lines stay verbatim; a new key goes after the section's last line; repeated saves do
    // not grow blank lines; a value with line breaks cannot inject a line.
    ini.Parse("top\n[A]\nk = 1\n; note\n\n\n[Preferences]\r\nOther=x\r\n");
    ini.WriteString("preferences", "Language", "es\r\n[Evil]");
    const std::string once = ini.Serialize();
    EXPECT_EQ(once,
              std::string(kBom) +
                  "top\r\n[A]\r\nk = 1\r\n; note\r\n\r\n[Preferences]\r\nOther=x\r\nLanguage=es[Evil]\r\n\r\n");
    ini.Parse(once);
    EXPECT_EQ(ini.Serialize(), once);
}

namespace {

// A user-data folder of its own (XDG_CONFIG_HOME) and a languages folder with German and Russian.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(FDir / "Languages/de.lng", ";LangName=Deutsch\nScan=Scannen\n");
        WriteFile(FDir / "Languages/ru.lng", ";LangName=X\nScan=\xD0\xA1\n");
        LanguageController().SetLanguagesPath(FDir / "Languages");
        LanguageController().SetCurrentLanguage("en");
        AppLog().Initialize("Quarvel", "qrv", FDir / "logs", 7, TLogLevel::All);
        // The log shares the tests' file-size limits and backs off after a failed write: its clock
        // is the test's, so that LogText can let the back-off pass.
        TAppLogHooks hooks;
        hooks.Now = [this] { return *FClock; };
        hooks.ReportFailure = [](const std::string&) {};
        AppLog().SetHooks(hooks);
    }

    void TearDown() override
    {
        FSettings.SetKeepHistory(true); // the process-wide store's switch, for the next test
        AppLog().Initialize("Quarvel", "qrv", FDir / "logs", 7, TLogLevel::None);
        AppLog().SetHooks({});
    }

    // Everything the log holds so far, as UTF-8.
    std::string LogText() const
    {
        *FClock += std::chrono::minutes(2);
        AppLog().Commit();
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(FDir / "logs", ec)) {
            std::string bytes = ReadFile(entry.path().string());
            if (!bytes.starts_with("\xFF\xFE"))
                bytes.insert(0, "\xFF\xFE");
            text += DecodeTextBytes(bytes);
        }
        return text;
    }

    bool Logged(const std::string& aText) const { return LogText().find(aText) != std::string::npos; }

    std::string SettingsFile() const { return FDir / "config/Quarvel/Quarvel.appsettings"; }

    TTempFolder FDir;
    TScopedEnv FHome{"HOME", FDir / "home"};
    std::shared_ptr<std::chrono::system_clock::time_point> FClock =
        std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
    TScopedEnv FConfig{"XDG_CONFIG_HOME", FDir / "config"};
    TScopedEnv FLcAll{"LC_ALL", std::nullopt};
    TScopedEnv FLcMessages{"LC_MESSAGES", std::nullopt};
    TScopedEnv FLang{"LANG", "de_DE.UTF-8"};
    TAppSettings FSettings;
};

} // namespace

TEST(AppSettings, LocaleNamesGiveLanguageCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr", "fr"},    {"RU_ru", "ru"}, {"sr@latin", "sr"}, {"fil_PH", "fil"}, {"C", "en"},
        {"C.UTF-8", "en"},     {"POSIX", "en"}, {"", "en"},      {"d3_DE", "en"},    {"../x", "en"},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(TAppSettings::LocaleLanguageCode(locale), code) << locale;
}

TEST(AppSettings, DefaultLanguageTakesFirstSetOfLcAllLcMessagesLang)
{
    TScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "fr_FR.UTF-8"), lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(TAppSettings::DefaultLanguage(), "fr");
    {
        TScopedEnv all2("LC_ALL", "es_ES");
        EXPECT_EQ(TAppSettings::DefaultLanguage(), "es");
    }
    TScopedEnv m2("LC_MESSAGES", std::nullopt), l2("LANG", std::nullopt);
    EXPECT_EQ(TAppSettings::DefaultLanguage(), "en");
}

TEST_F(SettingsTest, NoFileSelectsDefaultLanguageAndCreatesNothing)
{
    EXPECT_EQ(TAppSettings::SettingsFileName(), SettingsFile());
    EXPECT_TRUE(FSettings.LoadSettings());
    EXPECT_EQ(FSettings.CurrentLanguage(), "de");
    EXPECT_FALSE(fs::exists(FDir / "config"));
    EXPECT_EQ(FSettings.LoadedFileName(), "");
}

TEST_F(SettingsTest, LoadTakesLanguageFromFile)
{
    struct TCase {
        const char* Name;
        std::string Content;
        const char* Language;
    } cases[] = {
        {"lower-case names", "[preferences]\nlanguage=ru\n", "ru"},
        {"with bom and CRLF", std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\n\r\n", "ru"},
        {"empty file", "", "de"},
        {"no key", "[Preferences]\nOther=1\n", "de"},
        {"code without file", "[Preferences]\nLanguage=it\n", "en"},
    };
    for (const TCase& c : cases) {
        LanguageController().SetCurrentLanguage("fr"); // unknown here: back to "en"
        WriteFile(SettingsFile(), c.Content);
        EXPECT_TRUE(FSettings.LoadSettings()) << c.Name;
        EXPECT_EQ(FSettings.CurrentLanguage(), c.Language) << c.Name;
        EXPECT_EQ(FSettings.LoadedFileName(), SettingsFile());
    }
}

TEST_F(SettingsTest, UnopenableFileKeepsLanguageAndSendsNothing)
{
    LanguageController().SetCurrentLanguage("ru");
    fs::create_directories(SettingsFile()); // exists, but no file to read
    EXPECT_FALSE(FSettings.LoadSettings());
    EXPECT_EQ(FSettings.CurrentLanguage(), "ru");
    EXPECT_EQ(FSettings.LoadedFileName(), "");
    EXPECT_TRUE(Logged("[Error]: Failed to load settings from file: " + SettingsFile() + "\r\n")) << LogText();
    FSettings.SaveSettings(); // cannot replace a folder: nothing changes, no temporary file stays
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(SettingsFile()).parent_path()), fs::directory_iterator()),
              1);
    fs::remove(SettingsFile());

    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    WriteFile(SettingsFile(), "[Preferences]\nLanguage=de\n");
    fs::permissions(SettingsFile(), fs::perms::none);
    EXPECT_FALSE(FSettings.LoadSettings());
    EXPECT_EQ(FSettings.CurrentLanguage(), "ru");

    // Saving over a file that cannot be read, or into a folder that cannot be written, changes nothing.
    FSettings.SaveSettings();
    fs::permissions(SettingsFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(SettingsFile()), "[Preferences]\nLanguage=de\n");
    const fs::path folder = fs::path(SettingsFile()).parent_path();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    FSettings.SaveSettings();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(SettingsFile()), "[Preferences]\nLanguage=de\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, SaveKeepsForeignSectionsByteExactAndWritesBom)
{
    const std::string foreign = "[Window]\r\nLeft=10\r\nTop = 20\r\n; remember me\r\n\r\n";
    WriteFile(SettingsFile(), foreign + "[PREFERENCES]\r\nlanguage=ru\r\nExtra=1\r\n\r\n[Z]\r\nk=v\r\n\r\n");
    FSettings.LoadSettings();
    LanguageController().SetCurrentLanguage("de");
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()),
              std::string(kBom) + foreign + "[PREFERENCES]\r\nLanguage=de\r\nExtra=1\r\n\r\n[Z]\r\nk=v\r\n\r\n");
    for (const auto& entry : fs::directory_iterator(fs::path(SettingsFile()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "Quarvel.appsettings"); // no temporary file left
}

TEST_F(SettingsTest, SaveCreatesFolderAndWritesThreeLines)
{
    LanguageController().SetCurrentLanguage("de");
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=de\r\n\r\n");

    // A stored code without a file: English is shown, and the next save writes "en".
    WriteFile(SettingsFile(), "[Preferences]\nLanguage=it\n");
    FSettings.LoadSettings();
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=en\r\n\r\n");
}

// A configuration folder at the root stands for a system that names no folder for the user's data
// (no home folder either): the program keeps no files then, rather than some at the root.
TEST_F(SettingsTest, NoDataFolderKeepsNothingAtTheRoot)
{
    if (fs::exists("/Quarvel"))
        GTEST_SKIP() << "/Quarvel exists on this machine";
    TScopedEnv config("XDG_CONFIG_HOME", "/");
    EXPECT_EQ(TAppSettings::SettingsFileName(), "");
    EXPECT_TRUE(FSettings.LoadSettings());
    EXPECT_EQ(FSettings.CurrentLanguage(), "de");
    LanguageController().SetCurrentLanguage("ru");
    FSettings.SaveSettings();
    EXPECT_FALSE(fs::exists("/Quarvel"));
    EXPECT_TRUE(Logged("[Warning]: The settings are not saved: no folder for the program's data is known\r\n"))
        << LogText();
}

TEST_F(SettingsTest, FailedWriteLeavesOldFileUntouched)
{
    const std::string old = "[Preferences]\nLanguage=ru\n[Big]\n" + std::string(200, 'x') + "\n";
    WriteFile(SettingsFile(), old);
    LanguageController().SetCurrentLanguage("de");

    // Files may not grow beyond 64 bytes: writing the new content fails half-way.
    {
        const TFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        FSettings.SaveSettings();
    }

    EXPECT_EQ(ReadFile(SettingsFile()), old);
    EXPECT_TRUE(Logged("Failed to save settings\r\n")) << LogText();
    for (const auto& entry : fs::directory_iterator(fs::path(SettingsFile()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "Quarvel.appsettings");

    // A folder that cannot be created (a file is in its way): nothing is written, nothing thrown.
    WriteFile(FDir / "blocker", "");
    FSettings.SaveToFile(FDir / "blocker/sub/Quarvel.appsettings");
    EXPECT_FALSE(fs::exists(FDir / "blocker/sub"));
    EXPECT_TRUE(Logged("Failed to save settings to file: " + (FDir / "blocker/sub/Quarvel.appsettings") + "\r\n"));
}

TEST_F(SettingsTest, SaveThroughALinkKeepsTheLinkAndTheTargetsMode)
{
    // A settings file kept elsewhere (dotfiles) and linked in: the link stays, its target changes.
    WriteFile(FDir / "dotfiles/quarvel.ini", "[Preferences]\nLanguage=ru\n");
    // A mode that is neither a temporary file's (0600) nor a new file's, so that a writer that
    // drops it cannot pass by chance.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(FDir / "dotfiles/quarvel.ini", mode, fs::perm_options::replace);
    fs::create_directories(fs::path(SettingsFile()).parent_path());
    fs::create_symlink("../../dotfiles/quarvel.ini", SettingsFile());
    LanguageController().SetCurrentLanguage("de");
    FSettings.SaveSettings();
    EXPECT_TRUE(fs::is_symlink(SettingsFile()));
    EXPECT_EQ(fs::read_symlink(SettingsFile()), "../../dotfiles/quarvel.ini");
    EXPECT_EQ(ReadFile(FDir / "dotfiles/quarvel.ini"), std::string(kBom) + "[Preferences]\r\nLanguage=de\r\n\r\n");
    EXPECT_EQ(fs::status(FDir / "dotfiles/quarvel.ini").permissions(), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "dotfiles"), fs::directory_iterator()), 1);

    // A link whose target is not there yet: the target is created, the link stays a link.
    fs::remove(FDir / "dotfiles/quarvel.ini");
    LanguageController().SetCurrentLanguage("ru");
    FSettings.SaveSettings();
    EXPECT_TRUE(fs::is_symlink(SettingsFile()));
    EXPECT_EQ(ReadFile(FDir / "dotfiles/quarvel.ini"), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\n\r\n");
}

TEST_F(SettingsTest, StreamsReadAndReplaceWholeContent)
{
    std::istringstream in("[Preferences]\nLanguage=ru\n");
    in.seekg(5); // read from the start whatever the position
    EXPECT_TRUE(FSettings.LoadFromStream(in));
    EXPECT_EQ(FSettings.CurrentLanguage(), "ru");

    std::string content = "[Preferences]\nLanguage=de\nLonger=line that will be cut away? no, kept\n";
    ASSERT_TRUE(FSettings.SaveToStream(content));
    EXPECT_EQ(content,
              std::string(kBom) +
                  "[Preferences]\r\nLanguage=ru\r\nLonger=line that will be cut away? no, kept\r\n\r\n");
}

TEST_F(SettingsTest, StreamThatFailsToReadIsLoggedAndChangesNothing)
{
    // A stream whose reading fails half-way.
    struct TBrokenBuf : std::streambuf {
        int_type underflow() override { throw std::runtime_error("device went away"); }
    } broken;
    std::istream in(&broken);
    LanguageController().SetCurrentLanguage("ru");
    EXPECT_FALSE(FSettings.LoadFromStream(in));
    EXPECT_EQ(FSettings.CurrentLanguage(), "ru");
    EXPECT_TRUE(Logged("[Error]: Failed to load settings\r\ndevice went away")) << LogText();
}

TEST_F(SettingsTest, KeepHistoryRoundTripsAndSwitchesTheStore)
{
    struct TCase {
        const char* Value; // nullptr: no key
        bool Keep;
    } cases[] = {{nullptr, true}, {"1", true},      {"0", false},  {" OFF ", false},
                 {"no", false},   {"False", false}, {"yes", true}, {"maybe", true}};
    for (const TCase& c : cases) {
        FSettings.SetKeepHistory(!c.Keep);
        WriteFile(SettingsFile(),
                  std::string("[Preferences]\nLanguage=ru\n") +
                      (c.Value ? std::string("KeepHistory=") + c.Value + "\n" : ""));
        EXPECT_TRUE(FSettings.LoadSettings()) << (c.Value ? c.Value : "no key");
        EXPECT_EQ(FSettings.KeepHistory(), c.Keep) << (c.Value ? c.Value : "no key");
        EXPECT_EQ(AppScanHistory()->Enabled(), c.Keep); // what saving a scan obeys
    }

    // Off is written; on again keeps the line, now "1"; no file means on.
    FSettings.SetKeepHistory(false);
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\nKeepHistory=0\r\n\r\n");
    FSettings.SetKeepHistory(true);
    FSettings.LoadSettings();
    EXPECT_FALSE(FSettings.KeepHistory());
    FSettings.SetKeepHistory(true);
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\nKeepHistory=1\r\n\r\n");
    fs::remove(SettingsFile());
    FSettings.SetKeepHistory(false);
    EXPECT_TRUE(FSettings.LoadSettings());
    EXPECT_TRUE(FSettings.KeepHistory());

    // A load that fails (the language's file is a folder) leaves the switch as it was.
    FSettings.SetKeepHistory(false);
    WriteFile(SettingsFile(), "[Preferences]\nLanguage=de\nKeepHistory=1\n");
    fs::remove(FDir / "Languages/de.lng");
    fs::create_directories(FDir / "Languages/de.lng");
    EXPECT_FALSE(FSettings.LoadSettings());
    EXPECT_FALSE(FSettings.KeepHistory());
}

// The results' switches are off unless the file turns them on, and are written only once on.
TEST_F(SettingsTest, ResultsSwitchesRoundTripOffByDefault)
{
    WriteFile(SettingsFile(), "[Preferences]\nLanguage=ru\n");
    FSettings.SetSizeOnDisk(true);
    FSettings.SetFileCounts(true);
    ASSERT_TRUE(FSettings.LoadSettings());
    EXPECT_FALSE(FSettings.SizeOnDisk());
    EXPECT_FALSE(FSettings.FileCounts());
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\n\r\n");

    FSettings.SetSizeOnDisk(true);
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\nSizeOnDisk=1\r\n\r\n");
    FSettings.SetSizeOnDisk(false);
    ASSERT_TRUE(FSettings.LoadSettings());
    EXPECT_TRUE(FSettings.SizeOnDisk());
    EXPECT_FALSE(FSettings.FileCounts());

    WriteFile(SettingsFile(), "[Preferences]\nLanguage=ru\nSizeOnDisk=off\nFileCounts=yes\n");
    ASSERT_TRUE(FSettings.LoadSettings());
    EXPECT_FALSE(FSettings.SizeOnDisk());
    EXPECT_TRUE(FSettings.FileCounts());
    EXPECT_TRUE(FSettings.ResetToDefaults());
    EXPECT_FALSE(FSettings.FileCounts());
}

TEST_F(SettingsTest, ScanRulesRoundTripAndLoadOnTheirOwn)
{
    WriteFile(SettingsFile(), "[Preferences]\nLanguage=ru\n");
    ASSERT_TRUE(FSettings.LoadSettings());
    EXPECT_TRUE(FSettings.ScanRules().Rules().empty());
    FSettings.SaveSettings();
    EXPECT_EQ(ReadFile(SettingsFile()), std::string(kBom) + "[Preferences]\r\nLanguage=ru\r\n\r\n"); // none: no section

    const TScanRules rules({{TScanRuleKind::rkPattern, "node_modules", true},
                            {TScanRuleKind::rkPattern, "50% off ", false},
                            {TScanRuleKind::rkCacheTag, {}, true},
                            {TScanRuleKind::rkOtherMounts, {}, false}});
    FSettings.SetScanRules(rules);
    FSettings.SaveSettings();
    FSettings.SetScanRules({});
    ASSERT_TRUE(FSettings.LoadSettings());
    EXPECT_EQ(FSettings.ScanRules(), rules);
    EXPECT_EQ(TAppSettings::LoadScanRules(SettingsFile()), rules);
    EXPECT_EQ(FSettings.CurrentLanguage(), "ru");

    // Fewer rules than before: the count says which lines are rules.
    FSettings.SetScanRules(TScanRules({{TScanRuleKind::rkHidden, {}, true}}));
    FSettings.SaveSettings();
    EXPECT_EQ(TAppSettings::LoadScanRules(SettingsFile()), TScanRules({{TScanRuleKind::rkHidden, {}, true}}));
    FSettings.SetScanRules({});
    FSettings.SaveSettings();
    EXPECT_TRUE(TAppSettings::LoadScanRules(SettingsFile()).Rules().empty());
    EXPECT_TRUE(FSettings.ResetToDefaults());
    EXPECT_TRUE(FSettings.ScanRules().Rules().empty());

    // A damaged count reads what is there; a missing file gives none.
    WriteFile(SettingsFile(), "[ScanRules]\nCount=99999999999999999999\nRule1=hidden:1\nRule2=junk\n");
    EXPECT_EQ(TAppSettings::LoadScanRules(SettingsFile()), TScanRules({{TScanRuleKind::rkHidden, {}, true}}));
    EXPECT_TRUE(TAppSettings::LoadScanRules(FDir / "missing").Rules().empty());
}
