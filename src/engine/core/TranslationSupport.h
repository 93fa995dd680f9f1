// SPDX-License-Identifier: GPL-3.0-or-later
// Translation of the interface. English texts are the keys; one further language at a time is read
// from "<code>.lng" in the languages folder (format in common/LangFile.h). Because the interface
// keeps translated captions in place of the English ones, the controller also keeps a reverse table
// from every translation it ever loaded back to its English key, so a screen showing German can turn
// into French or back into English.
//
// Everything here runs on the user-interface thread; the controller takes no lock.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TLanguageController;
// The one process-wide controller, created on first use and never destroyed.
TLanguageController& LanguageController();

// Every text set from code passes through this (LanguageController().Translate). Empty in, empty
// out. A format string is translated before values are inserted into it.
std::string Translate(const std::string& aText);

class TLanguageController {
public:
    using TLangNames = std::vector<std::pair<std::string, std::string>>;

    // A fresh controller is inert: Translate returns every text unchanged until SetLanguagesPath.
    TLanguageController() = default;
    TLanguageController(const TLanguageController&) = delete;
    TLanguageController& operator=(const TLanguageController&) = delete;

    // Stores the folder, lists its "*.lng" files again and re-selects the current language (which
    // announces it). A language file that cannot be read, or is too large to be one, is passed over
    // with a warning in the log: its language is not offered, and English stands in for it.
    void SetLanguagesPath(const std::string& aPath);

    const std::string& CurrentLanguage() const { return FCurrentLanguage; }
    // Selects a language: a code with a file becomes current; any other non-empty code selects "en";
    // an empty code keeps the current one. Then the current file is (re)read, the retranslate hook
    // runs and TUpdateTranslationsMessage is sent, even if nothing changed. Throws
    // std::runtime_error if the language's file exists but cannot be read.
    void SetCurrentLanguage(const std::string& aCode);

    // Code and display name pairs: the built-in "en"/"English" first, then one per language file in
    // file-name order (a file "en.lng" makes "en" appear twice).
    const TLangNames& SupportedLanguages() const { return FLangNames; }
    // Full path of the current language's file if it is listed and still exists; else empty.
    std::string LanguageFileName() const;

    // The translation function; see Translate above. Line breaks in keys and values are written as
    // the two characters "\n": CR LF and LF are escaped so before the look-up, and every "\n" of a
    // text taken from a file comes back as LF (what Qt shows as a line break). A text that no file
    // knows comes back exactly as given, so values already put into it (paths) keep a backslash
    // followed by "n".
    std::string Translate(const std::string& aText) const;

    // Called on every selection to re-apply the look of every open window (installed by the UI,
    // common/UiTranslation.h). May be empty.
    void SetRetranslateHook(std::function<void()> aHook) { FRetranslateHook = std::move(aHook); }
    // Told every key that the loaded language file lacks, as Translate meets it (never while English
    // or no file is in use), so that tests can walk the program and find untranslated texts.
    void SetMissingTextHook(std::function<void(const std::string&)> aHook) { FMissingTextHook = std::move(aHook); }

private:
    void ReloadLanguages();
    void ScanLanguageFiles();
    // The full path of aCode's file, or nullptr when no file of that language is listed.
    const std::string* LanguageFile(const std::string& aCode) const;
    // What selecting aCode selects: aCode with a file, the current language for "", else "en".
    std::string ResolveLanguage(const std::string& aCode) const;
    // Takes a language whose file cannot be read off the lists.
    void ForgetLanguage(const std::string& aCode);
    static void LogPassedOver(const std::exception& aError);

    std::string FLanguagesPath;
    std::vector<std::pair<std::string, std::string>> FLangStrings; // current file's key/value lines
    std::unordered_map<std::string, std::size_t> FLangIndex;       // key -> first line with it
    std::vector<std::pair<std::string, std::string>> FLanguages;   // code -> file path, in list order
    std::string FCurrentLanguage;
    TLangNames FLangNames;
    std::unordered_map<std::string, std::string> FOrigTexts; // translation -> English key
    std::function<void()> FRetranslateHook;
    std::function<void(const std::string&)> FMissingTextHook;
    bool FAttached = false; // false: Translate passes every text unchanged
};
