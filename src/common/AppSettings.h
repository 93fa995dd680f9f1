// SPDX-License-Identifier: GPL-3.0-or-later
// The user's preferences (the interface language) in Quarvel.appsettings, an INI file.
// Every failure is written to the log and otherwise ignored.
#pragma once

#include <string>

class TAppSettings;
TAppSettings& AppSettings();

class TAppSettings {
public:
    void LoadSettings();
    void SaveSettings();
    void ResetToDefaults();
    std::string CurrentLanguage() const;
    void SetCurrentLanguage(const std::string& aCode);
    // The settings file: GetUserDataPath("Quarvel") + "Quarvel.appsettings".
    static std::string SettingsFileName();
};
