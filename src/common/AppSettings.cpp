// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the real store lands.
#include "common/AppSettings.h"

#include "app/AppRuntime.h"
#include "common/TranslationSupport.h"

TAppSettings& AppSettings()
{
    static TAppSettings* s = new TAppSettings();
    return *s;
}

void TAppSettings::LoadSettings() {}
void TAppSettings::SaveSettings() {}
void TAppSettings::ResetToDefaults() {}
std::string TAppSettings::CurrentLanguage() const { return LanguageController().CurrentLanguage(); }
void TAppSettings::SetCurrentLanguage(const std::string& aCode) { LanguageController().SetCurrentLanguage(aCode); }
std::string TAppSettings::SettingsFileName() { return GetUserDataPath(kProductName) + kProductName + ".appsettings"; }
