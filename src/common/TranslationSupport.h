// SPDX-License-Identifier: GPL-3.0-or-later
// Translation of the interface: English texts are the keys; one further language at a time is
// read from "<code>.lng" in the languages folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TLanguageController;
// The one process-wide controller, created on first use and never destroyed.
TLanguageController& LanguageController();

// Every text set from code passes through this. Empty in, empty out.
std::string Translate(const std::string& aText);

class TLanguageController {
public:
    const std::string& LanguagesPath() const;
    void SetLanguagesPath(const std::string& aPath);      // rescans the folder, reselects
    const std::string& CurrentLanguage() const;
    void SetCurrentLanguage(const std::string& aCode);    // selects, re-translates, announces
    // Code and display name pairs: "en"/"English" first, then one per language file.
    const std::vector<std::pair<std::string, std::string>>& SupportedLanguages() const;
    std::string LanguageFileName() const;
};
