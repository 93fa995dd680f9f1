// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshot tool (not a test): pictures of the program's screens, for looking at them by eye
// and for the README's docs/screenshots. Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/screenshot <scene> <out> [options]
// Without a display it runs offscreen, where shots of the whole screen come out empty.
// Every run gets a temporary home folder (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME), so that no shot
// reads or writes the user's settings, folders or trash, and the program's look. The scenes and
// their options: see kUsage of each scene file, or run the tool without arguments.
#include "ShotSupport.h"

#include "engine/core/ThreadAffinity.h"
#include "ui/app/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const TScene* const kScenes[] = {&kWindowScene, &kDrivesScene, &kFoldersScene, &kResultsScene,
                                 &kDeleteScene, &kViewsScene,  &kTreemapScene, &kRulesScene};

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: screenshot <scene> <out> [options]\n"
                 "Language files: $QUARVEL_LANGUAGES, else the source tree's resources/Languages.\n");
    for (const TScene* scene : kScenes)
        std::fprintf(stderr, "\nscreenshot %s %s\n", scene->Name, scene->Usage);
}

const TScene* FindScene(const char* aName)
{
    for (const TScene* scene : kScenes)
        if (std::strcmp(scene->Name, aName) == 0)
            return scene;
    return nullptr;
}

// Points HOME and the XDG folders into aHome; before the application starts, which may read them.
void UseHome(const QString& aHome)
{
    QDir().mkpath(aHome + QStringLiteral("/.config"));
    QDir().mkpath(aHome + QStringLiteral("/.local/share"));
    qputenv("HOME", aHome.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (aHome + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (aHome + QStringLiteral("/.local/share")).toLocal8Bit());
}

// Offscreen, with the fonts the UI tests use, when there is no display and no platform was asked for.
void ChoosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", "/usr/share/fonts/truetype");
}

} // namespace

int main(int argc, char** argv)
{
    const TScene* scene = argc >= 3 ? FindScene(argv[1]) : nullptr;
    if (!scene) {
        if (argc >= 2 && !FindScene(argv[1]))
            std::fprintf(stderr, "unknown scene: %s\n", argv[1]);
        PrintUsage();
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a temporary home folder\n");
        return 1;
    }
    UseHome(home.path());
    ChoosePlatform();

    QApplication app(argc, argv); // takes Qt's own options (-platform ...) out of argv
    SetUiThread(std::this_thread::get_id());
    InstallAppLook();
    TShotArgs args{QString::fromLocal8Bit(argv[2]), {}, home.path()};
    for (int i = 3; i < argc; ++i)
        args.Options.emplace_back(argv[i]);
    const int result = scene->Run(args);
    if (result == 2)
        PrintUsage();
    return result;
}
