// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the default folders screen on a temporary home folder with a few user folders, in the
// program's look, and saves it as a PNG.
//   folders_screenshot <out.png> [window] [busy] [picker] [refused|undone|undo-failed]
//                      [languages=<folder>] [de|es|fr|ru]
// "window": the screen as the main window shows it, reached from the drives screen.
// "busy": the second row's move is running. "picker" (under a real display): the folder picker
// of the first row is open with its contents drop-down unfolded, and the whole screen is saved.
// "refused", "undone", "undo-failed": the Documents row's move ends so (a drive mounted inside, a
// failure half-way taken back, or not all of it) and the program's message box over the screen is
// saved. "languages=": the language files are read from that folder.
#include "app/MainForm.h"
#include "common/AppDialog.h"
#include "common/AppMessages.h"
#include "common/TranslationSupport.h"
#include "folders/DefaultFoldersFrame.h"
#include "folders/KnownFolderPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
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

// What the Documents row's move hands back for an outcome named on the command line.
TRelocateResult ShownOutcome(const std::string& aName, const std::string& aDocuments)
{
    TRelocateResult r;
    r.OldPlace = aDocuments;
    r.NewPlace = "/media/archive/Documents";
    if (aName == "refused") {
        r.Outcome = TRelocateOutcome::roMountInside;
        r.Error = EXDEV;
        r.Path = aDocuments + "/usb";
    } else if (aName == "undone") {
        r.Outcome = TRelocateOutcome::roUndone;
        r.Error = ENOSPC;
        r.Path = "/media/archive/Documents";
    } else {
        r.Outcome = TRelocateOutcome::roUndoFailed;
        r.Error = EIO;
        r.Path = "/media/archive/Documents/Taxes/2023.pdf";
        r.OnlyInNewPlace = {{"/media/archive/Documents/Letters", EACCES},
                            {"/media/archive/Documents/notes.txt", EACCES}};
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: folders_screenshot <out.png> [window] [busy] [picker] "
                     "[refused|undone|undo-failed] [languages=<folder>] [de|es|fr|ru]\n");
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
    std::string outcome;
    std::string languages = QUARVEL_SOURCE_DIR "/resources/Languages";
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "refused" || arg == "undone" || arg == "undo-failed") {
            outcome = arg;
        } else if (arg.starts_with("languages=")) {
            languages = arg.substr(10);
        } else if (arg == "busy") {
            busy = true;
        } else if (arg == "window") {
            inWindow = true;
        } else if (arg == "picker") {
            picker = true;
        } else {
            LanguageController().SetLanguagesPath(languages);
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
        return TRelocateResult{}; // never shown: the shot is taken while it runs
    };
    sources.Row.ShowMessage = [](TMsgDlgType, const std::string&) {};
    if (!outcome.empty()) {
        // The program's own message box, as the row shows it after the move's hand-over.
        sources.Row.ShowMessage = nullptr;
        const std::string documents = home.path().toStdString() + "/Documents";
        sources.Row.Relocate = [outcome, documents](const std::string&, bool, const std::string&) {
            return ShownOutcome(outcome, documents);
        };
    }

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

    if (!outcome.empty()) {
        // The box is modal: it is photographed and closed from a timer inside its own event loop.
        bool seen = false;
        QTimer probe;
        probe.setInterval(50);
        QObject::connect(&probe, &QTimer::timeout, &window, [&] {
            auto* box = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            probe.stop();
            box->move(window.geometry().center() - box->rect().center()); // no window manager places it
            Wait(400);
            // Under a real display the box over the screen; offscreen the box alone.
            const QRect area = window.frameGeometry().united(box->frameGeometry());
            shot = QGuiApplication::platformName() == QStringLiteral("offscreen")
                ? box->grab()
                : window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            seen = true;
            box->Buttons().front()->click();
        });
        probe.start();
        for (TfrKnownFolderFrame* row : frame->Frames())
            if (row->FolderInfo().GUID == "DOCUMENTS") {
                row->btnChangeClick();
                break;
            }
        for (int i = 0; i < 100 && !seen; ++i)
            Wait(50);
        if (!seen) {
            std::fprintf(stderr, "no message box appeared\n");
            return 1;
        }
    }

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
