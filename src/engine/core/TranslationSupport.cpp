// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/TranslationSupport.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "engine/core/LangFile.h"
#include "engine/core/ThreadAffinity.h"
#include "platform/PathUtil.h"
#include "platform/StringUtil.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TLanguageController& LanguageController()
{
    static auto* controller = new TLanguageController(); // never destroyed: texts may be asked for to the end
    return *controller;
}

std::string Translate(const std::string& aText) { return LanguageController().Translate(aText); }

void TLanguageController::SetLanguagesPath(const std::string& aPath)
{
    FLanguagesPath = aPath;
    ReloadLanguages();
}

void TLanguageController::ReloadLanguages()
{
    if (FCurrentLanguage.empty())
        FCurrentLanguage = "en";
    {
        // Texts pass unchanged while the list is rebuilt, and Translate works again afterwards even
        // if a file could not be read. It is attached before the selection below, so that the
        // windows and the listeners of the announcement already see the new language.
        FAttached = false;
        struct TReattach {
            bool& Flag;
            ~TReattach() { Flag = true; }
        } reattach{FAttached};
        ScanLanguageFiles();
    }
    // A file that could be read while listing but not now is passed over like one that never could:
    // the next choice is English, or the English file where there is one.
    for (;;) {
        const std::string language = ResolveLanguage(FCurrentLanguage);
        try {
            SetCurrentLanguage(language);
            return;
        } catch (const std::runtime_error& e) {
            LogPassedOver(e);
            ForgetLanguage(language);
        }
    }
}

void TLanguageController::LogPassedOver(const std::exception& aError)
{
    LogEntry(std::string(aError.what()) + "; the language is not offered", TLogLevel::Warnings);
}

void TLanguageController::ForgetLanguage(const std::string& aCode)
{
    for (std::size_t i = 0; i < FLanguages.size(); ++i) {
        if (FLanguages[i].first != aCode)
            continue;
        FLanguages.erase(FLanguages.begin() + static_cast<std::ptrdiff_t>(i));
        FLangNames.erase(FLangNames.begin() + static_cast<std::ptrdiff_t>(i) + 1); // after the built-in English
        return;
    }
}

const std::string* TLanguageController::LanguageFile(const std::string& aCode) const
{
    for (const auto& [code, path] : FLanguages)
        if (code == aCode)
            return &path;
    return nullptr;
}

std::string TLanguageController::ResolveLanguage(const std::string& aCode) const
{
    if (LanguageFile(aCode) != nullptr)
        return aCode;
    return aCode.empty() ? FCurrentLanguage : "en";
}

void TLanguageController::ScanLanguageFiles()
{
    FLanguages.clear();
    FLangNames.clear();
    FLangNames.emplace_back("en", "English");

    std::error_code ec;
    if (FLanguagesPath.empty() || !fs::is_directory(ToFsPath(FLanguagesPath), ec))
        return;

    // A folder listing has no fixed order here, so list by file name to offer the same order each run.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(ToFsPath(FLanguagesPath), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || !SameTextAscii(FromFsPath(path.extension()), ".lng"))
            continue;
        if (path.stem().empty())
            continue;
        files.push_back(path);
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return FromFsPath(a.filename()) < FromFsPath(b.filename()); });

    for (const fs::path& path : files) {
        const std::string code = AsciiLower(FromFsPath(path.stem()));
        // Two files that differ only in letter case name one language; the first one is used.
        const bool known =
            std::any_of(FLanguages.begin(), FLanguages.end(), [&](const auto& aEntry) { return aEntry.first == code; });
        if (known)
            continue;
        // One file that cannot be read (or is far too large to be one) costs its language only.
        try {
            const TLangFile file = ReadLangFile(FromFsPath(path));
            FLanguages.emplace_back(code, FromFsPath(path));
            FLangNames.emplace_back(code, file.LangName());
        } catch (const std::runtime_error& e) {
            LogPassedOver(e);
        }
    }
}

void TLanguageController::SetCurrentLanguage(const std::string& aCode)
{
    std::string language = ResolveLanguage(aCode);

    // The file is read in full before anything changes: a file that cannot be read leaves the
    // language, its texts and the reverse table as they were.
    decltype(FLangStrings) strings;
    decltype(FLangIndex) index;
    std::vector<std::pair<std::string, std::string>> origins; // translation -> English key
    const std::string* path = LanguageFile(language);
    std::error_code ec;
    if (path != nullptr && fs::exists(ToFsPath(*path), ec)) {
        TLangFile file = ReadLangFile(*path);
        strings.reserve(file.Lines.size());
        for (std::size_t i = 0; i < file.Lines.size(); ++i) {
            TLangLine& line = file.Lines[i];
            if (!line.HasSeparator)
                continue; // never used, and not part of the reverse table
            // The first line is the header and never maps back; later lines overwrite earlier ones.
            if (i > 0)
                origins.emplace_back(line.Value, line.Key);
            index.emplace(line.Key, strings.size()); // keeps the first line of a key
            strings.emplace_back(std::move(line.Key), std::move(line.Value));
        }
    }
    FCurrentLanguage = std::move(language);
    FLangStrings = std::move(strings);
    FLangIndex = std::move(index);
    for (auto& [translation, key] : origins)
        FOrigTexts.insert_or_assign(std::move(translation), std::move(key));

    if (FRetranslateHook)
        FRetranslateHook();
    SendAppMessage<TUpdateTranslationsMessage>(nullptr);
}

std::string TLanguageController::LanguageFileName() const
{
    for (const auto& [code, path] : FLanguages) {
        if (code != FCurrentLanguage)
            continue;
        std::error_code ec;
        return fs::exists(ToFsPath(path), ec) ? path : std::string();
    }
    return {};
}

std::string TLanguageController::Translate(const std::string& aText) const
{
    assert(IsUiThread() && "the language tables belong to the UI thread");
    if (!FAttached || aText.empty())
        return aText;

    const std::string escaped = ReplaceAll(ReplaceAll(aText, "\r\n", "\\n"), "\n", "\\n");
    const auto orig = FOrigTexts.find(escaped);
    const bool knownTranslation = orig != FOrigTexts.end();
    const std::string& key = knownTranslation ? orig->second : escaped;

    // Only what comes from a language file is written with "\n" for its line breaks. A text that
    // matches nothing comes back exactly as given: it may be a template with a path already in it,
    // and a backslash followed by "n" in a path is no line break.
    const std::string* fromFile = knownTranslation ? &key : nullptr;
    if (const auto line = FLangIndex.find(key); line != FLangIndex.end()) {
        const std::string& value = FLangStrings[line->second].second;
        if (!value.empty())
            fromFile = &value;
    } else if (FMissingTextHook && !FLangStrings.empty()) {
        FMissingTextHook(key);
    }
    return fromFile ? ReplaceAll(*fromFile, "\\n", "\n") : aText;
}
