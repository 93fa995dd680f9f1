// SPDX-License-Identifier: GPL-3.0-or-later
// The user's preferences in Quarvel.appsettings, an INI file (common/IniFile.h) with the section
// "Preferences" and the keys "Language", "KeepHistory", "SizeOnDisk", "FileCounts" and "Treemap",
// and the section "ScanRules". Loading pushes the language into the translation controller and the
// history switch into the program's scan history (common/AppHistory.h), saving pulls them from
// there; how the results weigh and show a folder, and the scan rules, are kept here. Every failure
// is written to the log and otherwise ignored; no call here throws. User-interface thread only.
#pragma once

#include "engine/scan/ScanRules.h"

#include <istream>
#include <string>

class TAppSettings;
// The one process-wide store, created on first use and never destroyed.
TAppSettings& AppSettings();

class TAppSettings {
public:
    // The settings file if it exists (LoadFromFile), else ResetToDefaults. Creates no file. Each
    // of the loads answers whether it took effect (a failure is logged and changes nothing).
    bool LoadSettings();
    // SaveToFile(SettingsFileName()); without a data folder only a warning in the log.
    void SaveSettings();
    // Selects the default language and keeps the scan history.
    bool ResetToDefaults();

    // The translation controller's current language; writing it selects a language there.
    std::string CurrentLanguage() const;
    void SetCurrentLanguage(const std::string& aCode);

    // Whether finished scans are kept in the program's scan history (on by default).
    bool KeepHistory() const;
    void SetKeepHistory(bool aKeep);

    // Whether the results weigh files by the space they take on the drive rather than by their
    // length (off by default).
    bool SizeOnDisk() const { return FCurrentSettings.FSizeOnDisk; }
    void SetSizeOnDisk(bool aOn) { FCurrentSettings.FSizeOnDisk = aOn; }
    // Whether the results' folder rows show how many files lie below them (off by default).
    bool FileCounts() const { return FCurrentSettings.FFileCounts; }
    void SetFileCounts(bool aOn) { FCurrentSettings.FFileCounts = aOn; }
    // Whether the results show a folder as a treemap rather than as a pie (off by default).
    bool Treemap() const { return FCurrentSettings.FTreemap; }
    void SetTreemap(bool aOn) { FCurrentSettings.FTreemap = aOn; }

    // The settings file: GetUserDataPath("Quarvel") + "Quarvel.appsettings"; empty without a data
    // folder.
    static std::string SettingsFileName();
    // The user's language from the locale environment (LC_ALL, then LC_MESSAGES, then LANG).
    static std::string DefaultLanguage();
    // The two- or three-letter language of a locale name: "de_DE.UTF-8" -> "de"; "C", "POSIX",
    // empty or malformed -> "en".
    static std::string LocaleLanguageCode(const std::string& aLocale);

    // Reads aFileName. A file that cannot be opened is logged ("Failed to load settings from
    // file: " + path) and changes nothing; otherwise it becomes LoadedFileName and LoadFromStream runs.
    bool LoadFromFile(const std::string& aFileName);
    // Writes the settings into aFileName, keeping its other sections and keys. The new content goes
    // to a temporary file beside it that replaces the old file only once it is completely written,
    // so a failed save leaves the old file as it was.
    void SaveToFile(const std::string& aFileName);
    // Takes "Language" of "Preferences" (the default language when missing) as the current
    // language and "KeepHistory" ("0", "false", "no" or "off" turn it off; anything else, or no
    // key, keeps the history). A failure is logged ("Failed to load settings") and changes nothing.
    bool LoadFromStream(std::istream& aStream);
    // Reads the INI content in aContent, sets "Language" to the current language and, when the
    // history is off or the content has the key already, "KeepHistory" to "0" or "1"; replaces
    // aContent with the whole new content (UTF-8 with byte-order mark, CR LF). On failure it is
    // logged ("Failed to save settings"), aContent is left as it was, and false is returned.
    bool SaveToStream(std::string& aContent);

    // The file the settings were last loaded from; empty if none was.
    const std::string& LoadedFileName() const { return FCurrentSettings.FLoadedFileName; }

    // The scan rules (engine/scan/ScanRules.h), kept in the section "ScanRules" as "Count" and
    // "Rule1" ... "RuleN", one rule a key (TScanRules::ToLines); none by default.
    const TScanRules& ScanRules() const { return FCurrentSettings.FScanRules; }
    void SetScanRules(TScanRules aRules) { FCurrentSettings.FScanRules = std::move(aRules); }
    // The scan rules of the settings file aFileName alone, nothing else loaded or changed (for
    // quarvel-scan --rules); none when it cannot be read.
    static TScanRules LoadScanRules(const std::string& aFileName);

private:
    struct TSettings {
        std::string FLoadedFileName;
        bool FSizeOnDisk = false;
        bool FFileCounts = false;
        bool FTreemap = false;
        TScanRules FScanRules;
    };
    TSettings FCurrentSettings;
};
