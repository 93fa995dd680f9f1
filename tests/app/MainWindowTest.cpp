// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: screen switching, the messages it answers, centring and the fade stack.
#include "UiTestMain.h"

#include "engine/core/AppMessages.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"
#include "ui/app/MainForm.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowHeader.h"
#include "ui/app/WindowHeaderHelper.h"
#include "ui/app/WindowWidgets.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace {

QPoint CentredPos(const QWidget& aWindow)
{
    const QRect a = aWindow.screen()->availableGeometry();
    const TPointI p = CenterInArea({a.x(), a.y(), a.width(), a.height()}, aWindow.width(), aWindow.height());
    return {p.X, p.Y};
}

// Screens of the content area that are shown.
int VisibleScreens(const TfmMain& aMain)
{
    int n = 0;
    for (QObject* o : aMain.ContentArea()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
            ++n;
    return n;
}

} // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstWindowShowsWelcomeCentredWithSystemInTitle()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.CurrentStep(), TCurrentStep::csWelcome);
        QVERIFY(main.CurrentScreen() != nullptr);
        QVERIFY(main.CurrentScreen()->isVisible());
        QCOMPARE(main.CurrentScreen()->parentWidget(), main.ContentArea());
        QCOMPARE(main.size(), QSize(790, 520));
        QCOMPARE(main.pos(), CentredPos(main));
        QVERIFY(main.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(main.windowTitle(), QStringLiteral("Quarvel"));
        const QString expected = QStringLiteral("Quarvel ") + QString::fromStdString(GetAppVersion()) +
            QStringLiteral(" - ") + QString::fromStdString(FormatOsDescription(GetOsVersion()));
        QCOMPARE(main.Header()->Title(), expected);
        auto* title = main.HeaderControl()->findChild<QLabel*>(QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->text(), expected);
        // Only the first screen exists so far.
        QVERIFY(!main.ScreenOf(TCurrentStep::csDrives));
        QVERIFY(!main.ScreenOf(TCurrentStep::csResults));
        QVERIFY(!main.ScreenOf(TCurrentStep::csDefaultFolders));
    }

    void screensAreCreatedOnceAndKeptHidden()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* welcome = static_cast<TfrWelcomeFrame*>(main.ScreenOf(TCurrentStep::csWelcome));
        QTest::mouseClick(welcome->btnContinue(), Qt::LeftButton);
        QCOMPARE(main.CurrentStep(), TCurrentStep::csDrives);
        QWidget* drives = main.CurrentScreen();
        QVERIFY(drives && drives->isVisible());
        QVERIFY(welcome->isHidden());

        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDefaultFolders);
        QCOMPARE(main.CurrentStep(), TCurrentStep::csDefaultFolders);
        QWidget* folders = main.CurrentScreen();
        QVERIFY(folders && folders->isVisible());
        QVERIFY(drives->isHidden());
        QCOMPARE(VisibleScreens(main), 1);

        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        QCOMPARE(main.CurrentScreen(), drives); // the same screen, kept
        QVERIFY(drives->isVisible());

        TScanItemInfo item;
        item.Path = "/data";
        item.Status = TScanItemStatus::isScanDone;
        SendAppMessage<TShowResultsMessage>(nullptr, item);
        QCOMPARE(main.CurrentStep(), TCurrentStep::csResults);
        QWidget* results = main.CurrentScreen();
        QVERIFY(results && results->isVisible());
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        item.Path = "/home";
        SendAppMessage<TShowResultsMessage>(nullptr, item);
        QCOMPARE(main.CurrentScreen(), results); // reused, not made again
        QCOMPARE(VisibleScreens(main), 1);

        // A step outside 1..4 shows nothing, yet centres the window.
        main.move(3, 7);
        SendAppMessage<TChangeStepMessage>(nullptr, static_cast<TCurrentStep>(9));
        QCOMPARE(VisibleScreens(main), 0);
        QCOMPARE(main.pos(), CentredPos(main));
    }

    // Run a second time at QT_SCALE_FACTOR=2 (see CMakeLists.txt), where the design size is larger
    // than the screen: the window starts at the largest size that fits, inside the work area.
    void windowStartsAndCentresInsideTheWorkArea()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRect area = main.screen()->availableGeometry();
        QVERIFY2(area.contains(main.geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(main.x())
                                .arg(main.y())
                                .arg(main.width())
                                .arg(main.height())
                                .arg(area.width())
                                .arg(area.height())));
        QCOMPARE(main.size(), QSize(790, 520).boundedTo(area.size()));

        // Larger than the area and above it (moved by the user, or a smaller display): the next
        // centring brings it back inside, title bar first.
        main.setGeometry(area.x() - 50, area.y() - 80, area.width() + 300, area.height() + 200);
        main.CenterOnWorkArea();
        QCOMPARE(main.geometry(), area);
        main.resize(400, 250);
        main.CenterOnWorkArea();
        QVERIFY(area.contains(main.geometry()));
        QCOMPARE(main.pos(), CentredPos(main));
    }

    void changeStepToCurrentScreenDoesNothing()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* welcome = static_cast<TfrWelcomeFrame*>(main.CurrentScreen());
        main.move(10, 20);
        welcome->txtWelcome()->setText(QStringLiteral("changed"));
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csWelcome);
        QCOMPARE(main.pos(), QPoint(10, 20));                               // not re-centred
        QCOMPARE(welcome->txtWelcome()->text(), QStringLiteral("changed")); // not re-translated

        // A translation update re-shows the current screen: centred and its texts set again.
        SendAppMessage<TUpdateTranslationsMessage>(nullptr);
        QCOMPARE(main.CurrentScreen(), welcome);
        QCOMPARE(main.pos(), CentredPos(main));
        QCOMPARE(welcome->txtWelcome()->text(), QStringLiteral("Welcome!"));
    }

    void rescanShowsDrivesAndCentres()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        QWidget* drives = main.CurrentScreen();
        // Already on the drives screen: no new screen, but centred again.
        main.move(0, 0);
        TScanItemInfo item;
        item.Path = "/nowhere";
        SendAppMessage<TRescanMessage>(nullptr, item);
        QCOMPARE(main.CurrentStep(), TCurrentStep::csDrives);
        QCOMPARE(main.CurrentScreen(), drives);
        QCOMPARE(main.pos(), CentredPos(main));
    }

    void destroyedWindowStopsListening()
    {
        {
            TfmMain main;
        }
        // Would reach a destroyed window if it had not unsubscribed.
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        SendAppMessage<TFadeRequestMessage>(nullptr, true);
        SendAppMessage<TUpdateTranslationsMessage>(nullptr);
    }

    void nestedFadesMoveTheShadeAndUnwind()
    {
        TfmMain main;
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        // Fade(false) with nothing open: stays at 0, hidden.
        main.Fade(false);
        QCOMPARE(main.FadeRequests(), 0);
        QVERIFY(!main.FadeRect() || main.FadeRect()->isHidden());

        // First dialog about to open: the main window is dimmed.
        SendAppMessage<TFadeRequestMessage>(nullptr, true);
        QCOMPARE(main.FadeRequests(), 1);
        QWidget* shade = main.FadeRect();
        QVERIFY(shade);
        QCOMPARE(shade->parentWidget(), static_cast<QWidget*>(&main));
        QVERIFY(shade->isVisible());
        QCOMPARE(shade->geometry(), main.rect());
        // The shade takes the mouse everywhere: no move, no resize, no clicks below it.
        QCOMPARE(main.childAt(400, 300), shade);
        QCOMPARE(main.Header()->HitTest(main.mapToGlobal(QPoint(400, 10))), THitArea::haClient);
        QCOMPARE(main.Header()->HitTest(main.mapToGlobal(QPoint(1, 300))), THitArea::haClient);

        // A second dialog opened from the first: the shade moves to the first.
        QDialog first;
        first.resize(300, 200);
        first.show();
        first.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        SendAppMessage<TFadeRequestMessage>(nullptr, true);
        QCOMPARE(main.FadeRequests(), 2);
        QCOMPARE(main.FadeStackSize(), std::size_t(2));
        QCOMPARE(shade->parentWidget(), static_cast<QWidget*>(&first));
        QCOMPARE(shade->geometry(), first.rect());
        first.resize(320, 210);
        QCOMPARE(shade->geometry(), first.rect());

        // The second closes: back to the main window, whether or not the system has made the
        // first active again yet (on X11 that comes later).
        SendAppMessage<TFadeRequestMessage>(nullptr, false);
        QCOMPARE(main.FadeRequests(), 1);
        QCOMPARE(shade->parentWidget(), static_cast<QWidget*>(&main));
        QVERIFY(shade->isVisible());
        QVERIFY(first.childAt(10, 10) != shade); // the first dialog can be used again

        // A third from the first, closed again: the shade is on the first, then on the main window.
        SendAppMessage<TFadeRequestMessage>(nullptr, true);
        QCOMPARE(shade->parentWidget(), static_cast<QWidget*>(&first));
        SendAppMessage<TFadeRequestMessage>(nullptr, false);
        QCOMPARE(main.FadeRequests(), 1);
        QCOMPARE(shade->parentWidget(), static_cast<QWidget*>(&main));

        // The first closes.
        first.close();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        SendAppMessage<TFadeRequestMessage>(nullptr, false);
        QCOMPARE(main.FadeRequests(), 0);
        QCOMPARE(main.FadeStackSize(), std::size_t(0));
        QVERIFY(shade->isHidden());
        QVERIFY(shade->parentWidget() == nullptr);
        QCOMPARE(main.childAt(400, 300) == shade, false);
    }

    void shadeSurvivesTheWindowItCoveredBeingDestroyed()
    {
        TfmMain main;
        main.show();
        auto first = std::make_unique<QDialog>();
        first->show();
        first->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first.get()));
        main.Fade(true);
        QCOMPARE(main.FadeRect()->parentWidget(), first.get());
        first.reset(); // destroyed with the shade inside
        main.Fade(false);
        QCOMPARE(main.FadeRequests(), 0);
        main.Fade(true);
        QVERIFY(main.FadeRect());
        QVERIFY(main.FadeRect()->isVisible());
        main.Fade(false);
    }

    void messageDialogDimsTheWindowWhileOpen()
    {
        TfmMain main;
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        bool dimmedWhileOpen = false;
        QTimer::singleShot(0, &main, [&] {
            auto* dlg = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dimmedWhileOpen = main.FadeRect() && main.FadeRect()->isVisible() &&
                main.FadeRect()->parentWidget() == &main && main.FadeRequests() == 1;
            dlg->Buttons().front()->click();
        });
        const int r =
            TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Operation completed successfully", {"OK"}, 1, false);
        QCOMPARE(r, 1);
        QVERIFY(dimmedWhileOpen);
        QCOMPARE(main.FadeRequests(), 0);
        QVERIFY(main.FadeRect()->isHidden());
    }
};

QUARVEL_UI_TEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
