// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the default folders screen on a temporary home folder with a few user folders, in the
// program's look, and saves it as a PNG.
//   folders_screenshot <out.png> [window] [busy] [picker] [de|es|fr|ru]
// "window": the screen as the main window shows it, reached from the drives screen.
// "busy": the second row's move is running. "picker" (under a real display): the folder picker
// of the first row is open with its contents drop-down unfolded, and the whole screen is saved.
#include "common/AppMessages.h"
#include "app/MainForm.h"
#include "common/TranslationSupport.h"
#include "folders/DefaultFoldersFrame.h"
#include "folders/KnownFolderPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void Wait(int aMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < aMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: folders_screenshot <out.png> [busy] [picker] [de|es|fr|ru]\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Public", "Templates"})
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(name));
    QDir().mkpath(home.path() + QStringLiteral("/.config"));
    {
        QFile dirs(home.path() + QStringLiteral("/.config/user-dirs.dirs"));
        if (!dirs.open(QIODevice::WriteOnly))
            return 1;
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\nXDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"/media/archive/a very long path to "
                   "show how the current location is cut/Music\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    }

    QApplication app(argc, argv);
    bool busy = false;
    bool picker = false;
    bool inWindow = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "busy") {
            busy = true;
        } else if (arg == "window") {
            inWindow = true;
        } else if (arg == "picker") {
            picker = true;
        } else {
            LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
            LanguageController().SetCurrentLanguage(arg);
        }
    }
    InstallAppLook();
    if (inWindow) {
        TfmMain form;
        form.show();
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        Wait(300);
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDefaultFolders);
        Wait(700);
        return form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }

    std::atomic<bool> release{false};
    TDefaultFoldersSources sources;
    sources.Row.PickFolder = [](QWidget*, const std::string&, int& aOption, std::string& aFolder) {
        aOption = kfoMoveContents;
        aFolder = "/media/archive/Videos";
        return true;
    };
    sources.Row.Relocate = [&release](const std::string&, bool, const std::string&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return TRelocateResult{false, {}};
    };
    sources.Row.ShowMessage = [](TMsgDlgType, const std::string&) {};

    QWidget window;
    window.setObjectName(QStringLiteral("ShotWindow"));
    window.setStyleSheet(QStringLiteral("QWidget#ShotWindow { background: #231F20; }"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 32, 0, 0); // where the title bar would be
    auto* frame = new TfrDefaultFoldersFrame(&window, sources);
    layout->addWidget(frame);
    window.resize(790, 520);
    window.show();
    frame->UpdateTranslation();
    if (busy && frame->Frames().size() > 1)
        frame->Frames()[1]->btnChangeClick();
    Wait(700);
    QPixmap shot = window.grab();

    if (picker && !frame->Frames().empty()) {
        TKnownFolderPicker dialog(&window, frame->Frames()[0]->FolderInfo().DisplayName, kfoMoveContents);
        dialog.resize(760, 460);
        dialog.show();
        Wait(800);
        dialog.ContentsBox()->showPopup();
        Wait(500);
        shot = window.screen()->grabWindow(0);
    }
    release = true;
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
