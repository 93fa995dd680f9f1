// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the screenshots used to look at the window by eye (not a test): run under Xvfb with
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/window_shots <out folder>
// Writes screen.png (the whole display as the window starts), welcome_en.png, welcome_de.png,
// welcome_ru.png, floor.png and floor_scrolled.png (the window at its smallest), maximised.png,
// dialog.png (the screen with a message dialog over the dimmed window) and drives.png (the next
// screen in the window).
// With "--wm" as second argument (under a window manager) it only shows the window and writes
// wm_0.png, wm_1.png and wm_2.png three seconds apart, printing the window's state each time, so
// that a script can double-click the title bar in between (xdotool).
#include "app/MainForm.h"
#include "app/WelcomeFrame.h"
#include "app/WindowHeader.h"
#include "app/WindowHeaderHelper.h"
#include "common/AppDialog.h"
#include "common/AppRuntime.h"
#include "common/TranslationSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

namespace {

void Wait(int aMs)
{
    QEventLoop loop;
    QTimer::singleShot(aMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void GrabScreen(const QString& aFile) { QGuiApplication::primaryScreen()->grabWindow(0).save(aFile); }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    LanguageController().SetLanguagesPath(GetLanguagesPath());

    TfmMain main;
    main.show();
    Wait(700);
    if (argc > 2 && QString::fromLatin1(argv[2]) == QLatin1String("--wm")) {
        for (int i = 0; i < 3; ++i) {
            GrabScreen(out + QStringLiteral("/wm_%1.png").arg(i));
            const QRect g = main.geometry();
            std::printf("shot %d: %d,%d %dx%d maximised=%d\n", i, g.x(), g.y(), g.width(), g.height(),
                        main.isMaximized() ? 1 : 0);
            std::fflush(stdout);
            if (i < 2)
                Wait(3000);
        }
        return 0;
    }
    GrabScreen(out + QStringLiteral("/screen.png"));
    main.grab().save(out + QStringLiteral("/welcome_en.png"));

    const QRect start = main.geometry();
    main.resize(main.minimumSize());
    Wait(300);
    main.grab().save(out + QStringLiteral("/floor.png"));
    if (auto* welcome = main.ScreenOf(TCurrentStep::csWelcome))
        if (auto* bar = welcome->findChild<QScrollBar*>(QStringLiteral("sbWelcome"))) {
            bar->setValue(bar->maximum());
            Wait(200);
            main.grab().save(out + QStringLiteral("/floor_scrolled.png"));
            bar->setValue(0);
        }
    main.setGeometry(start);
    Wait(300);

    auto* welcome = static_cast<TfrWelcomeFrame*>(main.ScreenOf(TCurrentStep::csWelcome));
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("de")));
    Wait(400);
    main.grab().save(out + QStringLiteral("/welcome_de.png"));
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("ru")));
    Wait(400);
    main.grab().save(out + QStringLiteral("/welcome_ru.png"));
    welcome->ChangeLanguage(welcome->Flag(QStringLiteral("en")));

    main.Header()->DoMaxClick();
    Wait(800);
    GrabScreen(out + QStringLiteral("/maximised.png"));
    main.Header()->DoResClick();
    Wait(800);

    QTimer::singleShot(700, &main, [&] {
        GrabScreen(out + QStringLiteral("/dialog.png"));
        if (auto* d = qobject_cast<TAppDialog*>(QApplication::activeModalWidget()))
            d->Buttons().back()->click();
    });
    TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtConfirmation, "Move the folder?",
                             "The folder and everything in it will be moved to the new place. This can take a while "
                             "for large folders.",
                             {"Yes", "No", "Cancel"}, 1, "Do not show again", state, true);

    welcome->btnContinueClick();
    Wait(1500);
    main.grab().save(out + QStringLiteral("/drives.png"));
    return 0;
}
