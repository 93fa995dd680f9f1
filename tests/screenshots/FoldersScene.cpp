// SPDX-License-Identifier: GPL-3.0-or-later
// The default folders screen on the run's temporary home with a few user folders.
#include "ShotSupport.h"

#include "engine/core/AppMessages.h"
#include "ui/app/MainForm.h"
#include "ui/folders/DefaultFoldersFrame.h"
#include "ui/folders/KnownFolderPicker.h"
#include "ui/kit/AppDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The user folders in aHome, one of them (Music) elsewhere on a long path.
bool MakeUserFolders(const QString& aHome)
{
    // Eight folders are made under aHome; Music's entry in the file below points outside it.
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Public", "Templates"})
        QDir().mkpath(aHome + QLatin1Char('/') + QLatin1String(name));
    QFile dirs(aHome + QStringLiteral("/.config/user-dirs.dirs"));
    // When the file cannot be opened, Run ends with 1.
    if (!dirs.open(QIODevice::WriteOnly))
        return false;
    // $HOME stays as written here, for readers of the file to expand.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\nXDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"/media/archive/a very long path to "
               "show how the current location is cut/Music\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    return true;
}

// What the Documents row's move hands back for an outcome named on the command line.
TRelocateResult ShownOutcome(const std::string& aName, const std::string& aDocuments)
{
    // Both places are filled for each outcome; only the outcome, the error number and the path
    // differ.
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

// The Documents row's move ends with aOutcome; the program's message box is photographed and
// closed from a timer inside its own event loop: under a real display over the screen, offscreen
// alone.
bool ShootOutcome(TfrDefaultFoldersFrame* aFrame, QWidget& aWindow, QPixmap& aShot)
{
    bool seen = false;
    // The 50 ms timer keeps firing inside the message box's own event loop, which the row's click
    // below enters and leaves only once the box is closed.
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, &aWindow, [&] {
        auto* box = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        probe.stop();
        // Without a window manager the box would not be placed, so it is centred on the window.
        box->move(aWindow.geometry().center() - box->rect().center()); // no window manager places it
        Wait(400);
        const QRect area = aWindow.frameGeometry().united(box->frameGeometry());
        // Offscreen there is no screen to grab, so the box is grabbed alone; otherwise the screen
        // area covering both the window and the box is grabbed.
        aShot = QGuiApplication::platformName() == QStringLiteral("offscreen")
            ? box->grab()
            : aWindow.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        seen = true;
        // Clicking the box's first button closes it and lets the row's click return.
        box->Buttons().front()->click();
    });
    // The timer starts before the click, as that click does not return while the box is open.
    probe.start();
    for (TfrKnownFolderFrame* row : aFrame->Frames())
        if (row->FolderInfo().GUID == "DOCUMENTS") {
            row->btnChangeClick();
            break;
        }
    // The wait is at most 100 × 50 ms, five seconds, for the box to appear.
    for (int i = 0; i < 100 && !seen; ++i)
        Wait(50);
    if (!seen)
        std::fprintf(stderr, "no message box appeared\n");
    return seen;
}

int Run(const TShotArgs& aArgs)
{
    bool busy = false;
    bool picker = false;
    bool inWindow = false;
    std::string outcome;
    std::string language;
    std::string languages;
    for (const std::string& option : aArgs.Options) {
        if (option == "refused" || option == "undone" || option == "undo-failed")
            outcome = option;
        else if (option.starts_with("languages="))
            languages = option.substr(10);
        else if (option == "busy")
            busy = true;
        else if (option == "window")
            inWindow = true;
        else if (option == "picker")
            picker = true;
        else if (IsLanguageCode(option))
            language = option;
        else
            return WrongOption(option);
    }
    // The folders and their user-dirs.dirs are made before the language or any frame, so the frame
    // reads them.
    if (!MakeUserFolders(aArgs.Home))
        return 1;
    if (!language.empty())
        UseLanguage(language, languages);

    if (inWindow) {
        TfmMain form;
        form.show();
        // The window mode reaches the folders screen as the program does, by way of the drives
        // screen.
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        Wait(300);
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDefaultFolders);
        Wait(700);
        return SaveShot(&form, aArgs.Out) ? 0 : 1;
    }

    std::atomic<bool> release{false};
    TDefaultFoldersSources sources;
    // Picking answers at once, without a dialog: move the contents to a fixed folder.
    sources.Row.PickFolder = [](QWidget*, const std::string&, int& aOption, std::string& aFolder) {
        aOption = kfoMoveContents;
        aFolder = "/media/archive/Videos";
        return true;
    };
    sources.Row.Relocate = [&release](const std::string&, bool, const std::string&, const TMoveProgress& aProgress) {
        // The progress is reported as 312 MiB of 800 MiB (shifting left by 20 multiplies by
        // 1,048,576); then the move is held until release is set.
        aProgress(std::int64_t{312} << 20, std::int64_t{800} << 20); // part of the way
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return TRelocateResult{}; // never shown: the shot is taken while it runs
    };
    // Messages are dropped in the plain case, so no box interrupts the shot.
    sources.Row.ShowMessage = [](TMsgDlgType, const std::string&) {};
    if (!outcome.empty()) {
        // The program's own message box, as the row shows it after the move's hand-over.
        sources.Row.ShowMessage = nullptr;
        const std::string documents = aArgs.Home.toStdString() + "/Documents";
        sources.Row.Relocate = [outcome, documents](const std::string&, bool, const std::string&,
                                                    const TMoveProgress&) { return ShownOutcome(outcome, documents); };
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
    // The texts are set again after the frame is shown, so a language chosen by UseLanguage shows
    // in it.
    frame->UpdateTranslation();
    // With busy, the second row's move starts and is held by Relocate, so the row is caught while
    // it runs.
    if (busy && frame->Frames().size() > 1)
        frame->Frames()[1]->btnChangeClick();
    Wait(700);
    QPixmap shot = window.grab();

    // An outcome's shot takes the place of the plain one.
    if (!outcome.empty() && !ShootOutcome(frame, window, shot))
        return 1;

    if (picker && !frame->Frames().empty()) {
        // The picker is opened on the first row's display name with moving contents chosen.
        TKnownFolderPicker dialog(&window, frame->Frames()[0]->FolderInfo().DisplayName, kfoMoveContents);
        dialog.resize(760, 460);
        dialog.show();
        Wait(800);
        // The drop-down opens as its own window, so the whole screen is grabbed, not the window.
        dialog.ContentsBox()->showPopup();
        Wait(500);
        shot = window.screen()->grabWindow(0);
    }
    // Setting release lets a move held by the busy row return before the function ends.
    release = true;
    return SaveShot(shot, aArgs.Out) ? 0 : 1;
}

} // namespace

const TScene kFoldersScene{
    "folders",
    "<out.png> [window] [busy] [picker] [refused|undone|undo-failed] [languages=<folder>] [de|es|fr|ru]\n"
    "    The default folders screen on a temporary home with a few user folders. window: as the main\n"
    "    window shows it, reached from the drives screen. busy: the second row's move is running.\n"
    "    picker (under a real display): the first row's folder picker with its contents drop-down\n"
    "    unfolded, the whole screen saved. refused, undone, undo-failed: the Documents row's move\n"
    "    ends so (a drive mounted inside, a failure half-way taken back, or not all of it) and the\n"
    "    program's message box is saved (over the screen under a real display). languages=: the\n"
    "    language files are read from that folder.",
    Run};
