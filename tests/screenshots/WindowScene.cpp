// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the whole display as it starts, the welcome screen in three languages, the
// window at its smallest, maximised, under a message dialog, and on the drives screen.
#include "ShotSupport.h"

#include "engine/core/TranslationSupport.h"
#include "ui/app/MainForm.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowHeader.h"
#include "ui/app/WindowHeaderHelper.h"
#include "ui/kit/AppDialog.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

namespace {

// Under a window manager: the window alone, three shots three seconds apart, so that a script
// can double-click the title bar in between (xdotool).
bool ShootUnderWindowManager(TfmMain& aMain, const QString& aOut)
{
    // SaveShot comes before "&& saved" so every shot is still taken after one fails. Once false,
    // saved stays false.
    bool saved = true;
    for (int i = 0; i < 3; ++i) {
        saved = SaveShot(GrabScreen(), aOut + QStringLiteral("/wm_%1.png").arg(i)) && saved;
        const QRect g = aMain.geometry();
        std::printf("shot %d: %d,%d %dx%d maximised=%d\n", i, g.x(), g.y(), g.width(), g.height(),
                    aMain.isMaximized() ? 1 : 0);
        // Flushed at once so a script reading the output sees each line before the next wait.
        std::fflush(stdout);
        // No wait after the last shot.
        if (i < 2)
            Wait(3000);
    }
    return saved;
}

int Run(const TShotArgs& aArgs)
{
    bool underWindowManager = false;
    for (const std::string& option : aArgs.Options) {
        if (option == "--wm")
            underWindowManager = true;
        else
            return WrongOption(option);
    }
    const QString& out = aArgs.Out;
    // Set before the window is made and before the welcome screen switches languages below.
    LanguageController().SetLanguagesPath(ShotLanguagesPath());

    TfmMain main;
    main.show();
    Wait(700);
    if (underWindowManager)
        return ShootUnderWindowManager(main, out) ? 0 : 1;

    // The display is grabbed first, while the window is as it started.
    bool saved = SaveShot(GrabScreen(), out + QStringLiteral("/screen.png"));
    saved = SaveShot(&main, out + QStringLiteral("/welcome_en.png")) && saved;

    // Kept so that the window can go back to its first place and size after the smallest-size
    // shots.
    const QRect start = main.geometry();
    main.resize(main.minimumSize());
    Wait(300);
    saved = SaveShot(&main, out + QStringLiteral("/floor.png")) && saved;
    // If the welcome screen or its scroll bar "sbWelcome" is not found, floor_scrolled.png is
    // skipped without counting as a failure.
    if (auto* welcome = main.ScreenOf(TCurrentStep::csWelcome))
        if (auto* bar = welcome->findChild<QScrollBar*>(QStringLiteral("sbWelcome"))) {
            bar->setValue(bar->maximum());
            Wait(200);
            saved = SaveShot(&main, out + QStringLiteral("/floor_scrolled.png")) && saved;
            // Back to the top so the later shots start unscrolled.
            bar->setValue(0);
        }
    main.setGeometry(start);
    Wait(300);

    auto* welcome = static_cast<TfrWelcomeFrame*>(main.ScreenOf(TCurrentStep::csWelcome));
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("de")));
    Wait(400);
    saved = SaveShot(&main, out + QStringLiteral("/welcome_de.png")) && saved;
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("ru")));
    Wait(400);
    saved = SaveShot(&main, out + QStringLiteral("/welcome_ru.png")) && saved;
    // Back to English with no shot, for the shots that follow.
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("en")));

    // Maximised, grabbed as the whole display, then restored, each with time to settle.
    main.Header()->DoMaxClick();
    Wait(800);
    saved = SaveShot(GrabScreen(), out + QStringLiteral("/maximised.png")) && saved;
    main.Header()->DoResClick();
    Wait(800);

    // Armed before ShowDialogEx because that call blocks until a button is pressed. After 700 ms
    // the lambda grabs the screen, then clicks the dialog's last button, which ends the call.
    QTimer::singleShot(700, &main, [&] {
        saved = SaveShot(GrabScreen(), out + QStringLiteral("/dialog.png")) && saved;
        if (auto* d = qobject_cast<TAppDialog*>(QApplication::activeModalWidget()))
            d->Buttons().back()->click();
    });
    TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtConfirmation, "Move the folder?",
                             "The folder and everything in it will be moved to the new place. This can take a while "
                             "for large folders.",
                             {"Yes", "No", "Cancel"}, 1, "Do not show again", state, true);

    // Moves on to the next screen, which is given 1.5 s before its shot.
    welcome->btnContinueClick();
    Wait(1500);
    saved = SaveShot(&main, out + QStringLiteral("/drives.png")) && saved;
    return saved ? 0 : 1;
}

} // namespace

const TScene kWindowScene{"window",
                          "<out folder> [--wm]\n"
                          "    Writes screen.png (the whole display as the window starts), welcome_en.png,\n"
                          "    welcome_de.png, welcome_ru.png, floor.png and floor_scrolled.png (the window at\n"
                          "    its smallest), maximised.png, dialog.png (a message dialog over the dimmed\n"
                          "    window) and drives.png (the next screen).\n"
                          "    --wm: under a window manager, only wm_0.png, wm_1.png and wm_2.png three seconds\n"
                          "    apart, printing the window's state each time (for a script that double-clicks\n"
                          "    the title bar in between).",
                          Run};
