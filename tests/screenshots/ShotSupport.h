// SPDX-License-Identifier: GPL-3.0-or-later
// What every scene of the screenshot tool shares: its command line, the waits, the language and
// the saving of a picture. The tool's main sets up the application around a scene (a temporary
// home, the platform, the program's look) before the scene runs.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QPixmap;
class QWidget;

// One run of a scene: "screenshot <scene> <out> [options]".
struct TShotArgs {
    QString Out;                      // the PNG file, or the folder, the scene writes to
    std::vector<std::string> Options; // the words after <out>, in order
    QString Home;                     // the run's temporary home folder (HOME, XDG_*_HOME inside it)
};

// A scene: its name on the command line, its usage ("<out.png> [menu] ..." and lines on the
// options), and the code that takes its shots; Run returns the tool's exit code, 2 for a wrong
// option (the tool then prints its usage).
struct TScene {
    const char* Name;
    const char* Usage;
    int (*Run)(const TShotArgs& aArgs);
};

extern const TScene kWindowScene;
extern const TScene kDrivesScene;
extern const TScene kFoldersScene;
extern const TScene kResultsScene;
extern const TScene kDeleteScene;
extern const TScene kViewsScene;
extern const TScene kTreemapScene;
extern const TScene kRulesScene;

// Says that aOption is not one of the scene's and returns 2 (the tool then prints its usage).
int WrongOption(const std::string& aOption);

// Runs the application's events for aMilliseconds.
void Wait(int aMilliseconds);
// Runs the application's events until aDone, looking every 10 ms, for at most 5 seconds.
void WaitUntil(const std::function<bool()>& aDone);

// True for a language code as the language files are named ("de", "ru").
bool IsLanguageCode(const std::string& aWord);
// The folder of the language files: $QUARVEL_LANGUAGES (texts not yet merged) when set, else the
// source tree's resources/Languages.
std::string ShotLanguagesPath();
// Reads the language files from aFolder (ShotLanguagesPath() when empty) and switches to aCode.
void UseLanguage(const std::string& aCode, const std::string& aFolder = {});

// The whole primary screen (under a real display; offscreen it holds nothing).
QPixmap GrabScreen();
// Saves aShot as a PNG at aFile; says so on stderr when it cannot.
bool SaveShot(const QPixmap& aShot, const QString& aFile);
// Saves what aWidget shows.
bool SaveShot(QWidget* aWidget, const QString& aFile);
// aFile with aSuffix before its ".png" ("out.png", "-during" -> "out-during.png").
QString WithSuffix(const QString& aFile, const QString& aSuffix);
