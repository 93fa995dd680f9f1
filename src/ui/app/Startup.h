// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up and shutdown, apart from main() so that a test can run them, and its
// command line: quarvel [FOLDER|FILE...] | --help | --version.
#pragma once

#include <string>
#include <vector>

class TfmMain;

// What the command line asks for. Qt's own options (-platform NAME, -style NAME, ...) are taken
// out by the application object before the rest is read.
struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    std::vector<std::string> Folders; // the FOLDER arguments, as given (their bytes)
    std::string Error;                // for Error: what is wrong, in English
};

// Reads the arguments that follow the program's name. "-h" or "--help", else "--version", anywhere
// before "--" wins over everything else; any other argument that begins with a dash before "--" is
// an error ("-" alone is a FOLDER); the rest are FOLDERs. Help comes without FOLDERs, help and
// version without an error.
TCommandLine ParseCommandLine(const std::vector<std::string>& aArgs);

// aArgs without Qt's own options and their values (-platform NAME, -style=NAME, --reverse, ...),
// so that the command line can be checked before the application object, and with it a display,
// exists. Everything from "--" on is kept.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& aArgs);

// The text printed for --help and for --version, each ending with a line break.
std::string CommandLineHelp();
std::string CommandLineVersion();

// The paths of the command line sorted into the folders the drives screen can take and the files
// it opens as saved scans (absolute, in the order given, each once), and messages, in the
// interface language, for the others: a path that does not exist or is neither a folder nor a
// file. A relative path starts from the current folder; an empty one is passed over.
struct TStartupFolders {
    std::vector<std::string> Folders;
    std::vector<std::string> SavedScans;
    std::vector<std::string> Problems;
};
TStartupFolders CheckStartupFolders(const std::vector<std::string>& aPaths);

// Puts the main window on the drives screen (the welcome screen skipped), starts the scans of
// aFolders.Folders there and opens aFolders.SavedScans; then names aFolders.Problems in one
// message dialog. Nothing happens for an empty aFolders.
void OpenStartupFolders(TfmMain& aForm, const TStartupFolders& aFolders);

// --help and --version print to stdout and return 0 before anything else, and an unknown option
// is named on stderr with a usage hint and returns 2, so none of them needs a display. Otherwise brings
// up the log, translation and settings in this order, shows the main window (with the command
// line's folders, see OpenStartupFolders) and runs the event loop until it closes. Returns 0 after
// a normal run; 1 when an error escaped start-up or shutdown, after showing its text in a message
// box (on stderr when there is no application object to show one).
int RunQuarvel(int argc, char** argv);
