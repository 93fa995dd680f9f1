// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AppSettings.h"

#include "common/AppMessages.h"
#include "common/AppRuntime.h"
#include "common/AppLog.h"
#include "common/IniFile.h"
#include "common/LangFile.h"
#include "common/TranslationSupport.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The only setting stored: the key "Language" in section "Preferences". LoadFromStream reads it
// and SaveToStream writes it, while SaveToFile keeps every other section and key of the file.
constexpr const char* kSection = "Preferences";
constexpr const char* kLanguageKey = "Language";

// Settings never stop the program: not even a log that cannot be written.
void LogFailure(const std::string& aMessage, const std::exception& aError)
{
    // The catch-all also absorbs the std::runtime_error that WriteLog declares for a failed
    // commit, so a broken log never escapes a settings call.
    try {
        AppLog().WriteLogException(aMessage, aError);
    } catch (...) {
    }
}

[[noreturn]] void ThrowFileError(const std::string& aWhat, const std::string& aPath, int aErrno)
{
    // An errno of 0 means the stream failed without setting it, so EIO is used instead and the
    // code is never 0; aErrno 13 with "Cannot open" gives EACCES and the text "Cannot open
    // <path>".
    throw std::system_error(aErrno != 0 ? aErrno : EIO, std::generic_category(), aWhat + " " + aPath);
}

std::string ReadWholeFile(const std::string& aPath)
{
    std::error_code ec;
    // Checked first so a folder gets a clear EISDIR instead of a failure during reading; if the
    // check itself errors, ec is ignored and the open below decides.
    if (fs::is_directory(aPath, ec))
        ThrowFileError("Cannot open", aPath, EISDIR);
    // Cleared so the errno read after a failed open comes from this open and not from an earlier
    // call.
    errno = 0;
    std::ifstream in(aPath, std::ios::binary);
    if (!in.is_open())
        ThrowFileError("Cannot open", aPath, errno);
    // Reading to the end sets eof and fail as normal, so only bad() counts as a read error.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        ThrowFileError("Cannot read", aPath, errno);
    return bytes;
}

// A name for the temporary file beside aPath that no other save of this process uses.
std::string TemporaryNameFor(const std::string& aPath)
{
    static std::atomic<unsigned> counter{0};
    return aPath + ".tmp" + std::to_string(std::random_device{}()) + "-" + std::to_string(++counter);
}

} // namespace

TAppSettings& AppSettings()
{
    static auto* settings = new TAppSettings(); // never destroyed, like the controller it feeds
    return *settings;
}

std::string TAppSettings::CurrentLanguage() const
{
    // The controller alone holds the language, so the settings keep no copy that could disagree
    // with it.
    return LanguageController().CurrentLanguage();
}

void TAppSettings::SetCurrentLanguage(const std::string& aCode)
{
    LanguageController().SetCurrentLanguage(aCode);
}

std::string TAppSettings::SettingsFileName()
{
    // No separator is added between the folder and the file name.
    return GetUserDataPath(kProductName) + kProductName + ".appsettings";
}

std::string TAppSettings::LocaleLanguageCode(const std::string& aLocale)
{
    // language[_territory][.codeset][@modifier]
    const std::string language = AsciiLower(aLocale.substr(0, aLocale.find_first_of("_.@")));
    // "de_DE.UTF-8" gives "de" and "pt_BR" gives "pt"; "zh-Hant" is cut at none of "_.@", so its 7
    // letters fail the length test and give "en", as do "" and a one-letter code.
    if (language.size() < 2 || language.size() > 3)
        return "en"; // also "C" and "POSIX"
    for (const char c : language)
        if (c < 'a' || c > 'z')
            return "en";
    return language;
}

std::string TAppSettings::DefaultLanguage()
{
    // LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty value counts as unset, so
    // LC_ALL="" with LANG="fr_FR.UTF-8" gives "fr".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return LocaleLanguageCode(value);
    }
    return "en";
}

void TAppSettings::LoadSettings()
{
    const std::string fileName = SettingsFileName();
    std::error_code ec;
    // If the check errors, fs::exists returns false, so an unreadable state is treated as no file
    // and the defaults are applied.
    if (fs::exists(fileName, ec))
        LoadFromFile(fileName);
    else
        ResetToDefaults();
}

void TAppSettings::SaveSettings()
{
    SaveToFile(SettingsFileName());
}

void TAppSettings::ResetToDefaults()
{
    try {
        SetCurrentLanguage(DefaultLanguage());
    } catch (const std::exception& e) {
        LogFailure("Failed to load settings", e);
        return;
    }
    // The change is announced only when the language was set without an exception.
    SendAppMessage<TSettingsChangedMessage>(this);
}

void TAppSettings::LoadFromFile(const std::string& aFileName)
{
    std::string bytes;
    try {
        // A file that cannot be read keeps the current settings: there is no reset to defaults and
        // no message.
        bytes = ReadWholeFile(aFileName);
    } catch (const std::exception& e) {
        LogFailure("Failed to load settings from file: " + aFileName, e);
        return;
    }
    FCurrentSettings.FLoadedFileName = aFileName;
    // LoadFromStream rewinds the stream before reading, so any stream can be passed to it.
    std::istringstream stream(std::move(bytes));
    LoadFromStream(stream);
}

void TAppSettings::LoadFromStream(std::istream& aStream)
{
    try {
        // clear() must come before seekg(0): seeking does nothing on a stream in a failed state,
        // such as one already read to eof.
        aStream.clear();
        aStream.seekg(0);
        std::string bytes((std::istreambuf_iterator<char>(aStream)), std::istreambuf_iterator<char>());
        if (aStream.bad())
            throw std::runtime_error("The settings could not be read");
        TIniFile ini;
        ini.Parse(bytes);
        // A file without the key falls back to the language from the environment, not to the
        // current one.
        SetCurrentLanguage(ini.ReadString(kSection, kLanguageKey).value_or(DefaultLanguage()));
    } catch (const std::exception& e) {
        LogFailure("Failed to load settings", e);
        return;
    }
    SendAppMessage<TSettingsChangedMessage>(this);
}

// aContent is both input and output: its other sections and keys are parsed and kept, only
// Language is replaced, and it is assigned only after serialising succeeds, so on failure it is
// left unchanged.
bool TAppSettings::SaveToStream(std::string& aContent)
{
    try {
        TIniFile ini;
        ini.Parse(aContent);
        ini.WriteString(kSection, kLanguageKey, CurrentLanguage());
        aContent = ini.Serialize();
        return true;
    } catch (const std::exception& e) {
        LogFailure("Failed to save settings", e);
        return false;
    }
}

void TAppSettings::SaveToFile(const std::string& aFileName)
{
    // These are declared outside the try so that discardTemporary and the write below can use
    // them.
    std::string content;
    std::string tempName;
    std::ofstream out;
    try {
        std::error_code ec;
        const fs::path target(aFileName);
        if (fs::exists(target, ec)) {
            content = ReadWholeFile(aFileName); // the other sections and keys survive the save
        } else if (target.has_parent_path()) {
            fs::create_directories(target.parent_path()); // throws fs::filesystem_error
        }
        // The temporary file sits beside the target, so the rename below stays on one file system.
        tempName = TemporaryNameFor(aFileName);
        errno = 0;
        out.open(tempName, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            ThrowFileError("Cannot create", tempName, errno);
    } catch (const std::exception& e) {
        LogFailure("Failed to save settings to file: " + aFileName, e);
        return;
    }

    const auto discardTemporary = [&] {
        if (out.is_open())
            out.close();
        std::error_code ec;
        fs::remove(tempName, ec);
    };
    // On failure the old settings file is untouched; only the temporary file is removed.
    if (!SaveToStream(content)) { // logged there
        discardTemporary();
        return;
    }
    try {
        errno = 0;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close(); // flushes; a full disk shows here
        // This catches a failbit set by the write or by the flush in close().
        if (!out)
            ThrowFileError("Cannot write", tempName, errno);
        fs::rename(tempName, aFileName); // replaces the old file in one step
    } catch (const std::exception& e) {
        discardTemporary();
        LogFailure("Failed to save settings", e);
    }
}
