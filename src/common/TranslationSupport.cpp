// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the real controller lands: English only.
#include "common/TranslationSupport.h"

namespace {
// This keeps whatever SetLanguagesPath receives and returns it unchanged.
std::string gPath;
// CurrentLanguage always returns this value.
std::string gLang = "en";
// The single pair that SupportedLanguages returns.
std::vector<std::pair<std::string, std::string>> gNames{{"en", "English"}};
} // namespace

TLanguageController& LanguageController()
{
    static TLanguageController* c = new TLanguageController();
    return *c;
}

// Returns its input unchanged, so empty text stays empty.
std::string Translate(const std::string& aText) { return aText; }

const std::string& TLanguageController::LanguagesPath() const { return gPath; }
void TLanguageController::SetLanguagesPath(const std::string& aPath) { gPath = aPath; }
const std::string& TLanguageController::CurrentLanguage() const { return gLang; }
void TLanguageController::SetCurrentLanguage(const std::string&) {}
const std::vector<std::pair<std::string, std::string>>& TLanguageController::SupportedLanguages() const { return gNames; }
std::string TLanguageController::LanguageFileName() const { return {}; }
