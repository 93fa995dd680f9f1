// SPDX-License-Identifier: GPL-3.0-or-later
// The title bar: what lies under the mouse, moving, resizing with its size floor, the window
// buttons and the maximise/restore swap.
#include "UiTestMain.h"

#include "ui/app/MainForm.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowHeader.h"
#include "ui/app/WindowHeaderHelper.h"
#include "ui/app/WindowWidgets.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>

namespace {

// Sends a mouse event to the widget that lies under a point of the window, as the system would.
void SendMouse(QWidget* aWindow, QEvent::Type aType, const QPoint& aWindowPos, Qt::MouseButton aButton,
               Qt::MouseButtons aButtons)
{
    QWidget* target = aWindow->childAt(aWindowPos);
    if (!target)
        target = aWindow;
    const QPoint local = target->mapFrom(aWindow, aWindowPos);
    const QPoint global = aWindow->mapToGlobal(aWindowPos);
    QMouseEvent e(aType, QPointF(local), QPointF(global), aButton, aButtons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A press at aFrom, a drag to aTo (window coordinates of the start) and a release.
void Drag(QWidget* aWindow, const QPoint& aFrom, const QPoint& aTo)
{
    SendMouse(aWindow, QEvent::MouseButtonPress, aFrom, Qt::LeftButton, Qt::LeftButton);
    QWidget* grabber = aWindow->childAt(aFrom) ? aWindow->childAt(aFrom) : aWindow;
    const QPoint global = aWindow->mapToGlobal(aTo);
    QMouseEvent move(QEvent::MouseMove, QPointF(grabber->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grabber, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grabber->mapFromGlobal(global)), QPointF(global),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grabber, &release);
}

QPushButton* Part(TfmMain& aMain, const char* aName)
{
    return aMain.HeaderControl()->findChild<QPushButton*>(QString::fromLatin1(aName));
}

QPoint CenterIn(TfmMain& aMain, QWidget* aPart) { return aPart->mapTo(&aMain, aPart->rect().center()); }

} // namespace

class TTitleBarTest : public QObject {
    Q_OBJECT

private slots:
    void hitAreas_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("widgetAt");
        QTest::newRow("header middle drags") << QPoint(300, 16) << int(THitArea::haCaption) << "caption";
        QTest::newRow("top of the header is caption too") << QPoint(300, 1) << int(THitArea::haCaption) << "caption";
        QTest::newRow("minimise button") << QPoint(-1, -1) << int(THitArea::haClient) << "min";
        QTest::newRow("icon corner") << QPoint(2, 2) << int(THitArea::haTopLeft) << "";
        QTest::newRow("left edge over the screen") << QPoint(2, 300) << int(THitArea::haLeft) << "frWelcome";
        QTest::newRow("right edge") << QPoint(787, 300) << int(THitArea::haRight) << "frWelcome";
        QTest::newRow("bottom edge") << QPoint(400, 518) << int(THitArea::haBottom) << "frWelcome";
        QTest::newRow("bottom right corner") << QPoint(789, 519) << int(THitArea::haBottomRight) << "frWelcome";
        QTest::newRow("inside the screen") << QPoint(300, 300) << int(THitArea::haClient) << "frWelcome";
        QTest::newRow("continue button") << QPoint(-2, -2) << int(THitArea::haClient) << "btnContinue";
    }

    void hitAreas()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, area);
        QFETCH(QString, widgetAt);
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        if (pos == QPoint(-1, -1))
            pos = CenterIn(main, Part(main, "min"));
        if (pos == QPoint(-2, -2)) {
            auto* w = static_cast<TfrWelcomeFrame*>(main.CurrentScreen());
            pos = CenterIn(main, w->btnContinue());
        }
        const QPoint global = main.mapToGlobal(pos);
        QCOMPARE(int(main.Header()->HitTest(global)), area);
        // The widget that really receives the mouse there.
        QWidget* at = QApplication::widgetAt(global);
        if (widgetAt.isEmpty())
            QVERIFY(at == &main);
        else
            QCOMPARE(at ? at->objectName() : QString(), widgetAt);
    }

    void captionDragMovesButButtonDoesNot()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.move(100, 100);
        // No window manager here: the title bar moves the window itself.
        Drag(&main, QPoint(300, 16), QPoint(350, 56));
        QCOMPARE(main.pos(), QPoint(150, 140));

        const QPoint onMax = CenterIn(main, Part(main, "max"));
        Drag(&main, onMax, onMax + QPoint(60, 60));
        QCOMPARE(main.pos(), QPoint(150, 140));
    }

    void edgeDragStopsAtTheSizeFloor()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.setGeometry(200, 100, 790, 520);
        QCOMPARE(main.minimumSize(), QSize(320, 240)); // device pixel ratio 1 here

        Drag(&main, QPoint(788, 300), QPoint(788 - 100, 300));
        QCOMPARE(main.width(), 690);
        Drag(&main, QPoint(main.width() - 2, 300), QPoint(-900, 300));
        QCOMPARE(main.width(), 320);
        QCOMPARE(main.x(), 200);

        Drag(&main, QPoint(100, main.height() - 2), QPoint(100, -900));
        QCOMPARE(main.height(), 240);

        // The left edge keeps the right edge in place.
        main.setGeometry(200, 100, 790, 520);
        Drag(&main, QPoint(1, 300), QPoint(2000, 300));
        QCOMPARE(main.width(), 320);
        QCOMPARE(main.geometry().right(), 200 + 790 - 1);

        // Any other resize obeys the floor too.
        main.resize(100, 50);
        QCOMPARE(main.size(), QSize(320, 240));
    }

    // Run a second time with QT_SCALE_FACTOR=2 (see CMakeLists.txt): the floor is in device pixels.
    void sizeFloorIsInDevicePixels()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const qreal dpr = main.devicePixelRatioF();
        const QString expected = qEnvironmentVariable("QUARVEL_EXPECT_DPR");
        if (!expected.isEmpty())
            QCOMPARE(dpr, expected.toDouble());
        main.setGeometry(10, 10, 400, 300);
        Drag(&main, QPoint(main.width() - 2, 100), QPoint(-900, 100));
        Drag(&main, QPoint(100, main.height() - 2), QPoint(100, -900));
        QCOMPARE(qRound(main.width() * dpr), 320);
        QCOMPARE(qRound(main.height() * dpr), 240);
    }

    void doubleClickMaximisesAndRestoresWithButtonsSwappedInPlace()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QPushButton* max = Part(main, "max");
        QPushButton* res = Part(main, "Res");
        QVERIFY(max && res);
        QVERIFY(max->isVisible());
        QVERIFY(!res->isVisible());
        const int maxX = max->x();

        SendMouse(&main, QEvent::MouseButtonPress, QPoint(300, 16), Qt::LeftButton, Qt::LeftButton);
        SendMouse(&main, QEvent::MouseButtonRelease, QPoint(300, 16), Qt::LeftButton, Qt::NoButton);
        SendMouse(&main, QEvent::MouseButtonDblClick, QPoint(300, 16), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(main.isMaximized());
        QTRY_VERIFY(res->isVisible());
        QVERIFY(!max->isVisible());
        QTRY_COMPARE(res->x(), maxX + (main.width() - 790)); // same place, counted from the right
        // A maximised window's edges do not resize.
        QCOMPARE(main.Header()->HitTest(main.mapToGlobal(QPoint(1, 300))), THitArea::haClient);

        SendMouse(&main, QEvent::MouseButtonDblClick, QPoint(300, 16), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!main.isMaximized());
        QTRY_VERIFY(max->isVisible());
        QVERIFY(!res->isVisible());
    }

    // Under a window manager the system move takes the pointer at once, and the second click of a
    // double click never reaches the window. The move waits for the drag distance.
    void systemMoveWaitsForTheDragDistanceSoDoubleClickMaximises()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.move(100, 100);
        int moves = 0;
        main.Header()->StartSystemMove = [&](QWindow*) {
            ++moves;
            return true; // a window manager took the pointer
        };
        const QPoint at(300, 16);
        QWidget* caption = main.childAt(at);
        QVERIFY(caption);
        const auto moveTo = [&](const QPoint& aWindowPos) {
            const QPoint global = main.mapToGlobal(aWindowPos);
            QMouseEvent e(QEvent::MouseMove, QPointF(caption->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(caption, &e);
        };
        const int distance = QGuiApplication::styleHints()->startDragDistance();

        // A click, and a press that moves less than the drag distance, start no move.
        SendMouse(&main, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(&main, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        SendMouse(&main, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        moveTo(at + QPoint(distance - 1, 0));
        QCOMPARE(moves, 0);
        QCOMPARE(main.pos(), QPoint(100, 100));
        // Past it, the window system gets the move, once.
        moveTo(at + QPoint(distance, 0));
        moveTo(at + QPoint(distance + 20, 0));
        QCOMPARE(moves, 1);
        QCOMPARE(main.pos(), QPoint(100, 100)); // the manager moves it, not we
        SendMouse(&main, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

        // Press, release, press + double click: maximised; again: restored; no move started.
        for (const bool maximised : {true, false}) {
            SendMouse(&main, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            SendMouse(&main, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            SendMouse(&main, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            SendMouse(&main, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            SendMouse(&main, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            QCOMPARE(main.isMaximized(), maximised);
        }
        QCOMPARE(moves, 1);

        // Without a window manager the window follows from the press point, without a jump.
        main.Header()->StartSystemMove = [&](QWindow*) { return false; };
        QTRY_COMPARE(main.size(), QSize(790, 520));
        main.move(100, 100);
        SendMouse(&main, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        moveTo(at + QPoint(2, 1));
        QCOMPARE(main.pos(), QPoint(100, 100));
        moveTo(at + QPoint(40, 30));
        QCOMPARE(main.pos(), QPoint(140, 130));
        SendMouse(&main, QEvent::MouseButtonRelease, at + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    }

    void buttonsMaximiseRestoreCloseAndMinimiseOnlyWhenVisible()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (const char* n : {"min", "max", "close"}) {
            QVERIFY(Part(main, n)->isEnabled());
            QVERIFY(Part(main, n)->isVisible());
        }
        QTest::mouseClick(Part(main, "max"), Qt::LeftButton);
        QVERIFY(main.isMaximized());
        QTest::mouseClick(Part(main, "Res"), Qt::LeftButton);
        QVERIFY(!main.isMaximized());

        main.hide();
        main.Header()->DoMinClick();
        QVERIFY(!main.isMinimized());
        main.show();

        QTest::mouseClick(Part(main, "close"), Qt::LeftButton);
        QVERIFY(!main.isVisible());
    }

    void titleTextAndSizeFloorSurviveANewNativeWindow()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Header()->SetTitle(QStringLiteral("A title"));
        auto* title = main.HeaderControl()->findChild<QLabel*>(QStringLiteral("title"));
        QCOMPARE(title->text(), QStringLiteral("A title"));
        // Changing the window's flags makes Qt build a new native window.
        main.setWindowFlags(main.windowFlags() | Qt::WindowStaysOnTopHint);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(main.minimumSize(), QSize(320, 240));
        Drag(&main, QPoint(300, 16), QPoint(310, 16));
        SendMouse(&main, QEvent::MouseButtonDblClick, QPoint(300, 16), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(main.isMaximized());
    }
};

QUARVEL_UI_TEST_MAIN(TTitleBarTest)
#include "TitleBarTest.moc"
