// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/Startup.h"

#include "engine/app/AppSettings.h"
#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "engine/core/AppRuntime.h"
#include "engine/core/ThreadAffinity.h"
#include "engine/core/TranslationSupport.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/StringUtil.h"
#include "ui/app/MainForm.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/LogFlushTimer.h"
#include "ui/kit/Screen.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelp =
    "Usage: quarvel [FOLDER|FILE...]\n"
    "       quarvel --help | --version\n"
    "\n"
    "Starts the Quarvel desktop program. With FOLDERs it opens on the drives screen with those\n"
    "folders added and their scans running; a FILE is opened as a saved scan (an export of\n"
    "quarvel-scan, ncdu or gdu). A path that does not exist is named in a message. Qt's standard\n"
    "options (-platform NAME, -style NAME, ...) are accepted.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the program's version and exit\n"
    "  --             end of the options: every argument after it is a FOLDER\n";

void ShowStartupError(const char* aText)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarvel"), QString::fromUtf8(aText), QMessageBox::Ok);
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", aText);
    }
}

// Deletes the main window unless it deleted itself on closing.
struct TMainFormGuard {
    QPointer<TfmMain> Form;
    ~TMainFormGuard() { delete Form.data(); }
};

std::vector<std::string> ArgumentsAfterName(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return args;
}

// Qt's own options (QGuiApplication, QApplication and the X11 platform), written with one dash or
// two. Those of the first list take the next argument as their value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowicon",
    "icon",     "qwindowtitle",       "title",         "session", "display",         "name",     "visual",
    "style",    "stylesheet",
};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Those written as NAME=VALUE in one argument.
constexpr std::string_view kQtJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger", "dialogs", "fontengine"};

// An option's name without its one or two leading dashes; empty for an argument that is none.
std::string_view OptionName(std::string_view aArg)
{
    if (aArg.size() < 2 || aArg[0] != '-' || aArg == "--")
        return {};
    aArg.remove_prefix(aArg[1] == '-' ? 2 : 1);
    return aArg;
}

bool IsOneOf(std::string_view aName, std::span<const std::string_view> aNames)
{
    return std::find(aNames.begin(), aNames.end(), aName) != aNames.end();
}

void NoteMissingDataFolder()
{
    if (!GetUserDataPath(kAppName).empty())
        return;
    const std::string note = "No folder for the program's own data is known (no configuration folder and no home "
                             "folder): the settings are not saved and the log is kept in memory only";
    AppLog().WriteLog(note, TLogLevel::Warnings);
    std::fprintf(stderr, "quarvel: %s\n", note.c_str());
}

// Prints what --help and --version ask for, or names a wrong option; nullopt to go on and start.
std::optional<int> AnswerWithoutDisplay(const TCommandLine& aLine)
{
    switch (aLine.Action) {
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version: {
        const std::string text = aLine.Action == TCommandLine::TAction::Help ? CommandLineHelp() : CommandLineVersion();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case TCommandLine::TAction::Error:
        std::fprintf(stderr, "quarvel: %s\nTry 'quarvel --help' for more information.\n", aLine.Error.c_str());
        return 2;
    case TCommandLine::TAction::Run: break;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& aArgs)
{
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < aArgs.size(); ++i) {
        const std::string& arg = aArgs[i];
        if (arg == "--") {
            rest.insert(rest.end(), aArgs.begin() + static_cast<std::ptrdiff_t>(i), aArgs.end());
            break;
        }
        const std::string_view name = OptionName(arg);
        if (IsOneOf(name, kQtOptionsWithValue)) {
            ++i; // its value, whatever it looks like
            continue;
        }
        const std::size_t eq = name.find('=');
        if (IsOneOf(name, kQtFlags) || (eq != std::string_view::npos && IsOneOf(name.substr(0, eq), kQtJoinedOptions)))
            continue;
        rest.push_back(arg);
    }
    return rest;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& aArgs)
{
    TCommandLine result;
    bool versionAsked = false;
    bool optionsEnded = false;
    for (const std::string& arg : aArgs) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            return {TCommandLine::TAction::Help, {}, {}};
        } else if (!optionsEnded && arg == "--version") {
            versionAsked = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (result.Error.empty())
                result.Error = "unknown option '" + arg + "'";
        } else {
            result.Folders.push_back(arg);
        }
    }
    if (versionAsked) {
        result.Action = TCommandLine::TAction::Version;
        result.Error.clear();
    } else if (!result.Error.empty())
        result.Action = TCommandLine::TAction::Error;
    return result;
}

std::string CommandLineHelp() { return kHelp; }

std::string CommandLineVersion() { return "quarvel " + GetAppVersion() + "\n"; }

TStartupFolders CheckStartupFolders(const std::vector<std::string>& aPaths)
{
    TStartupFolders result;
    for (const std::string& given : aPaths) {
        if (given.empty())
            continue; // names no path at all
        std::string path = LexicalAbsolutePath(given);
        std::error_code ec;
        const fs::file_status target = path.empty() ? fs::file_status() : fs::status(ToFsPath(path), ec);
        // Only a path that is not there is called missing; one that cannot be looked at says why.
        if (!path.empty() && ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
            result.Problems.push_back(FillPlaceholders(Translate("%s cannot be examined: %s"), {given, ec.message()}));
            continue;
        }
        if (!fs::exists(target)) {
            result.Problems.push_back(FillPlaceholders(Translate("%s does not exist."), {given}));
            continue;
        }
        if (fs::is_regular_file(target)) {
            if (std::find(result.SavedScans.begin(), result.SavedScans.end(), path) == result.SavedScans.end())
                result.SavedScans.push_back(path);
            continue;
        }
        if (!fs::is_directory(target)) {
            result.Problems.push_back(FillPlaceholders(Translate("%s is not a folder."), {given}));
            continue;
        }
        // A link to a folder stands for the folder it points to: the scan never follows a link.
        if (fs::is_symlink(fs::symlink_status(ToFsPath(path), ec))) {
            const fs::path real = fs::canonical(ToFsPath(path), ec);
            if (!ec)
                path = FromFsPath(real);
        }
        if (std::find(result.Folders.begin(), result.Folders.end(), path) == result.Folders.end())
            result.Folders.push_back(path);
    }
    return result;
}

void OpenStartupFolders(TfmMain& aForm, const TStartupFolders& aFolders)
{
    if (aFolders.Folders.empty() && aFolders.SavedScans.empty() && aFolders.Problems.empty())
        return;
    SendAppMessage<TChangeStepMessage>(&aForm, TCurrentStep::csDrives);
    if (IScanHost* host = aForm.CurrentScreen() ? aForm.CurrentScreen()->AsScanHost() : nullptr) {
        host->AddAndScanFolders(aFolders.Folders);
        host->OpenSavedScans(aFolders.SavedScans);
    }
    if (!aFolders.Problems.empty()) {
        std::string text;
        for (const std::string& problem : aFolders.Problems)
            text += (text.empty() ? "" : "\n") + problem;
        TAppDialogCheckState noCheck = TAppDialogCheckState::dcsHidden;
        TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, "Cannot open", text, {"OK"}, 1, "", noCheck, false);
    }
}

int RunQuarvel(int argc, char** argv)
{
    // Help, version and a wrong option are answered before anything else: none of them needs a
    // display, and a program that cannot open one must still name the wrong option.
    if (const std::optional<int> answered =
            AnswerWithoutDisplay(ParseCommandLine(WithoutQtOptions(ArgumentsAfterName(argc, argv)))))
        return *answered;

    std::unique_ptr<QApplication> app;
    try {
        // The log's flush timer needs the application object, so that comes first; it neither
        // logs nor loads anything, so the order of the services below is unchanged.
        app = std::make_unique<QApplication>(argc, argv);
        SetUiThread(std::this_thread::get_id());
        QGuiApplication::setDesktopFileName(QStringLiteral("org.quarvel.Quarvel"));

        // The application object took Qt's own options out of argv; the rest is ours. An option
        // that only Qt's own reading tells apart is named here.
        const TCommandLine commandLine = ParseCommandLine(ArgumentsAfterName(argc, argv));
        if (const std::optional<int> answered = AnswerWithoutDisplay(commandLine))
            return *answered;

        AppLog().Initialize(kAppName, kLogFilePrefix, "", kLogCleanPeriodDays, TLogLevel::All);
        TLogFlushTimer flushTimer;
        TQtLogForwarder qtMessages;
        AppLog().WriteLog("Application startup", TLogLevel::All);
        NoteMissingDataFolder();

        LanguageController().SetLanguagesPath(GetLanguagesPath());
        AppSettings().LoadSettings();

        TMainFormGuard mainForm{new TfmMain()};
        mainForm.Form->show();
        OpenStartupFolders(*mainForm.Form, CheckStartupFolders(commandLine.Folders));
        QApplication::exec();

        AppLog().WriteLog("Application shutdown", TLogLevel::All);
        // The time check may have left this last entry in the buffer, and nothing flushes it at
        // exit; commit it so that every run ends with it in the file. A log that cannot be written
        // has said so once already and does not spoil the exit.
        AppLog().Commit();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return 1;
    }
    return 0;
}
