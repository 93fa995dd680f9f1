// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/app/AppSettings.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppRuntime.h"
#include "engine/core/IniFile.h"
#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"
#include "engine/history/AppHistory.h"
#include "platform/FileUtil.h"
#include "platform/PathUtil.h"
#include "platform/UserLocale.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These key names are shared by loading and saving; renaming one would make existing files lose
// that setting.
constexpr const char* kSection = "Preferences";
constexpr const char* kLanguageKey = "Language";
constexpr const char* kKeepHistoryKey = "KeepHistory";
constexpr const char* kSizeOnDiskKey = "SizeOnDisk";
constexpr const char* kFileCountsKey = "FileCounts";
constexpr const char* kTreemapKey = "Treemap";

constexpr const char* kScanRulesSection = "ScanRules";
constexpr const char* kScanRulesCountKey = "Count";
// More rules than anyone writes by hand: a damaged count reads no further than this.
constexpr std::size_t kMaxScanRules = 10000;

// Reads "Count", then "Rule1" to "RuleN". A missing rule key is skipped rather than ending the
// read, so Count=3 with Rule2 absent gives the lines of Rule1 and Rule3. strtoull reads a
// non-number as 0, and "-1" wraps to a huge value, which the clamp cuts to 10000.
TScanRules ReadScanRules(const TIniFile& aIni)
{
    std::size_t count = 0;
    if (const std::optional<std::string> text = aIni.ReadString(kScanRulesSection, kScanRulesCountKey))
        count = static_cast<std::size_t>(
            std::min<unsigned long long>(std::strtoull(text->c_str(), nullptr, 10), kMaxScanRules));
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= count; ++i)
        if (std::optional<std::string> line = aIni.ReadString(kScanRulesSection, "Rule" + std::to_string(i)))
            lines.push_back(std::move(*line));
    return TScanRules::FromLines(lines);
}

// Written only once there are rules, or the file has them already (so that removing the last
// one sticks).
void WriteScanRules(TIniFile& aIni, const TScanRules& aRules)
{
    const std::vector<std::string> lines = aRules.ToLines();
    if (lines.empty() && !aIni.ReadString(kScanRulesSection, kScanRulesCountKey))
        return;
    // Reading stops at Count, so any Rule keys above it left from an earlier, longer save are
    // ignored on the next load.
    aIni.WriteString(kScanRulesSection, kScanRulesCountKey, std::to_string(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        aIni.WriteString(kScanRulesSection, "Rule" + std::to_string(i + 1), lines[i]);
}

// A switch as people write one; only the words for "off" turn it off. No value: aDefault.
bool SwitchValue(const std::optional<std::string>& aValue, bool aDefault = true)
{
    if (!aValue)
        return aDefault;
    // The test is case-insensitive: "OFF" and "No" are off, while "maybe" is on. A key that is
    // present with an empty value is also on, even when aDefault is false.
    const std::string value = AsciiLower(*aValue);
    return value != "0" && value != "false" && value != "no" && value != "off";
}

// A switch that is off by default is written only once it has been turned on.
void WriteSwitch(TIniFile& aIni, const char* aKey, bool aOn)
{
    // Once the key exists it is rewritten either way, so turning the switch off again writes "0"
    // rather than removing the line.
    if (aOn || aIni.ReadString(kSection, aKey))
        aIni.WriteString(kSection, aKey, aOn ? "1" : "0");
}

// The settings file is a few lines; a file far beyond that is not ours to load.
constexpr std::size_t kSettingsFileLimit = 1U << 20;

// Turns a file error's errno code and path into an exception object so that it can be passed to
// LogFailure; the code is read in the generic (errno) category.
std::system_error AsException(const TFileError& aError)
{
    return std::system_error(aError.Code, std::generic_category(), aError.Path);
}

} // namespace

TAppSettings& AppSettings()
{
    // The function-local static is created on the first call only. Because the object is never
    // deleted, no destructor of it runs at exit.
    static auto* settings = new TAppSettings(); // never destroyed, like the controller it feeds
    return *settings;
}

std::string TAppSettings::CurrentLanguage() const { return LanguageController().CurrentLanguage(); }

void TAppSettings::SetCurrentLanguage(const std::string& aCode) { LanguageController().SetCurrentLanguage(aCode); }

// The history switch is held by the program's scan history, not in FCurrentSettings, so every read
// and write goes there.
bool TAppSettings::KeepHistory() const { return AppScanHistory()->Enabled(); }

void TAppSettings::SetKeepHistory(bool aKeep) { AppScanHistory()->SetEnabled(aKeep); }

std::string TAppSettings::SettingsFileName()
{
    const std::string folder = GetUserDataPath(kProductName);
    // The folder and the file name are joined by plain concatenation, with no separator added
    // here. An empty folder gives an empty name, which SaveSettings reports.
    return folder.empty() ? folder : folder + kProductName + ".appsettings";
}

std::string TAppSettings::LocaleLanguageCode(const std::string& aLocale)
{
    // language[_territory][.codeset][@modifier]
    std::string language = AsciiLower(aLocale.substr(0, aLocale.find_first_of("_.@")));
    if (language.size() < 2 || language.size() > 3)
        return "en"; // also "C" and "POSIX"
    // Any character that is not a letter after lowering also falls back; for example, "e1_US"
    // gives "en".
    for (const char c : language)
        if (c < 'a' || c > 'z')
            return "en";
    return language;
}

std::string TAppSettings::DefaultLanguage()
{
    const std::string locale = UserLocaleName();
    return locale.empty() ? "en" : LocaleLanguageCode(locale);
}

bool TAppSettings::LoadSettings()
{
    const std::string fileName = SettingsFileName();
    std::error_code ec;
    // With an error_code, exists reports failure through ec instead of throwing. A failed check,
    // or an empty name when there is no data folder, counts as no file, so the defaults are
    // applied.
    if (fs::exists(ToFsPath(fileName), ec))
        return LoadFromFile(fileName);
    return ResetToDefaults();
}

void TAppSettings::SaveSettings()
{
    const std::string fileName = SettingsFileName();
    if (fileName.empty()) {
        LogEntry("The settings are not saved: no folder for the program's data is known", TLogLevel::Warnings);
        return;
    }
    SaveToFile(fileName);
}

bool TAppSettings::ResetToDefaults()
{
    // The calls into other objects come first. If one of them throws, the view switches and scan
    // rules below are not reset.
    try {
        SetKeepHistory(true);
        SetCurrentLanguage(DefaultLanguage());
        FCurrentSettings.FSizeOnDisk = false;
        FCurrentSettings.FFileCounts = false;
        FCurrentSettings.FTreemap = false;
        FCurrentSettings.FScanRules = {};
    } catch (const std::exception& e) {
        LogFailure("Failed to load settings", e);
        return false;
    }
    return true;
}

bool TAppSettings::LoadFromFile(const std::string& aFileName)
{
    std::string bytes;
    // Reading is capped at kSettingsFileLimit (1 MiB). Any file error is logged, and nothing else
    // changes.
    if (const TFileError e = ReadSmallFile(aFileName, bytes, kSettingsFileLimit)) {
        LogFailure("Failed to load settings from file: " + aFileName, AsException(e));
        return false;
    }
    // The name is recorded as soon as the bytes are read, even if parsing below then fails.
    FCurrentSettings.FLoadedFileName = aFileName;
    std::istringstream stream(std::move(bytes));
    return LoadFromStream(stream);
}

bool TAppSettings::LoadFromStream(std::istream& aStream)
{
    try {
        // Clearing the eof and fail flags and rewinding makes a stream that was read before get
        // read again from its start.
        aStream.clear();
        aStream.seekg(0);
        std::string bytes((std::istreambuf_iterator<char>(aStream)), std::istreambuf_iterator<char>());
        // Only badbit counts as a read error. Reaching the end sets eof and fail, which is
        // expected here.
        if (aStream.bad())
            throw std::runtime_error("The settings could not be read");
        TIniFile ini;
        ini.Parse(bytes);
        // The history switch is computed first but applied after the language, so a throw from
        // SetCurrentLanguage leaves the history and the fields below unchanged. A missing key
        // keeps the history on.
        const bool keepHistory = SwitchValue(ini.ReadString(kSection, kKeepHistoryKey));
        // As an argument, DefaultLanguage() is evaluated even when the key is present.
        SetCurrentLanguage(ini.ReadString(kSection, kLanguageKey).value_or(DefaultLanguage()));
        SetKeepHistory(keepHistory);
        // These three switches default to off when the key is missing, unlike KeepHistory.
        FCurrentSettings.FSizeOnDisk = SwitchValue(ini.ReadString(kSection, kSizeOnDiskKey), false);
        FCurrentSettings.FFileCounts = SwitchValue(ini.ReadString(kSection, kFileCountsKey), false);
        FCurrentSettings.FTreemap = SwitchValue(ini.ReadString(kSection, kTreemapKey), false);
        FCurrentSettings.FScanRules = ReadScanRules(ini);
    } catch (const std::exception& e) {
        LogFailure("Failed to load settings", e);
        return false;
    }
    return true;
}

bool TAppSettings::SaveToStream(std::string& aContent)
{
    try {
        TIniFile ini;
        // Parsing the existing content first keeps its other sections and keys, and only the keys
        // below are set.
        ini.Parse(aContent);
        // The language is always written, even when it equals the default.
        ini.WriteString(kSection, kLanguageKey, CurrentLanguage());
        // The default needs no line: files written before the switch existed stay as they were.
        if (!KeepHistory() || ini.ReadString(kSection, kKeepHistoryKey))
            ini.WriteString(kSection, kKeepHistoryKey, KeepHistory() ? "1" : "0");
        WriteSwitch(ini, kSizeOnDiskKey, FCurrentSettings.FSizeOnDisk);
        WriteSwitch(ini, kFileCountsKey, FCurrentSettings.FFileCounts);
        WriteSwitch(ini, kTreemapKey, FCurrentSettings.FTreemap);
        WriteScanRules(ini, FCurrentSettings.FScanRules);
        // aContent is replaced only here, after every write has succeeded, so an exception leaves
        // it holding the old text.
        aContent = ini.Serialize();
        return true;
    } catch (const std::exception& e) {
        LogFailure("Failed to save settings", e);
        return false;
    }
}

TScanRules TAppSettings::LoadScanRules(const std::string& aFileName)
{
    std::string bytes;
    // An empty name or any read error gives no rules without a log entry; only an exception while
    // parsing is logged.
    if (aFileName.empty() || ReadSmallFile(aFileName, bytes, kSettingsFileLimit))
        return {};
    try {
        TIniFile ini;
        ini.Parse(bytes);
        return ReadScanRules(ini);
    } catch (const std::exception& e) {
        LogFailure("Failed to load the scan rules", e);
        return {};
    }
}

void TAppSettings::SaveToFile(const std::string& aFileName)
{
    // The other sections and keys of an existing file survive the save.
    std::string content;
    // ENOENT means there is no file yet: the content stays empty and the parent folder is created,
    // and a name with no parent folder skips that step. Any other read error, for example a file
    // over the limit, stops the save, so the existing file is not replaced by one holding only
    // these keys.
    TFileError e = ReadSmallFile(aFileName, content, kSettingsFileLimit);
    if (const std::string folder = FromFsPath(ToFsPath(aFileName).parent_path()); e.Code == ENOENT)
        e = folder.empty() ? TFileError{} : CreateFolders(folder);
    if (e) {
        LogFailure("Failed to save settings to file: " + aFileName, AsException(e));
        return;
    }
    if (!SaveToStream(content)) // logged there
        return;
    // Replaces the old file in one step; through a link, the link's target gets the content.
    if (const TFileError w = WriteFileAtomic(aFileName, content))
        LogFailure("Failed to save settings", AsException(w));
}
