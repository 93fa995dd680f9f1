// SPDX-License-Identifier: GPL-3.0-or-later
// A real drag of a result row into the collected area, through the window system's drag and drop
// (run under Xvfb with the xcb platform; offscreen has no drag and drop).
#include "app/UiTestMain.h"
#include "engine/core/AppMessages.h"
#include "engine/scan/Scanner.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QChartView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

class TResultsDragTest : public QObject {
    Q_OBJECT

private slots:
    void rowDraggedIntoTheBinIsCollected()
    {
        // Without the xcb platform no window-system drag takes place, so the test is skipped
        // rather than failed.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under Xvfb)");
        QTemporaryDir temp;
        for (const char* name : {"/one/f", "/two/f"}) {
            const QString path = temp.path() + name;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The files are sized to 5000 and 3000 bytes. The final check expects row 0 to be
            // "one", the larger.
            QVERIFY(f.resize(qstrcmp(name, "/one/f") == 0 ? 5000 : 3000));
        }
        auto scanner = TScanner::Create();
        scanner->Scan(temp.path().toStdString(), 0);
        QVERIFY(scanner->Wait());

        // The frame fills a plain top-level parent with no margins, so points mapped to the parent
        // are in the window's coordinates, which QTest's window events take.
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* frame = new TfrResultsFrame(&parent);
        layout->addWidget(frame);
        parent.resize(790, 488);
        parent.move(40, 40);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        TScanItemInfo item;
        item.Path = temp.path().toStdString();
        item.Scanner = scanner;
        frame->SetScanInfo(item);
        QCOMPARE(frame->FolderList()->Count(), 2);

        QWindow* window = parent.windowHandle();
        TFolderListBox* list = frame->FolderList();
        const QPoint start = list->viewport()->mapTo(&parent, list->RowRect(0).center());
        const QPoint target = frame->ltBin()->mapTo(&parent, frame->ltBin()->rect().center());
        bool chartMutedDuringDrag = false;
        // The drag runs its own event loop; the rest of the gesture comes from a timer.
        QTimer::singleShot(200, this, [&] {
            chartMutedDuringDrag = frame->SpaceChart()->testAttribute(Qt::WA_TransparentForMouseEvents);
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(window, start + (target - start) * i / 10, 20);
            QTest::mouseRelease(window, Qt::LeftButton, {}, target, 50);
        });
        // A press and three moves of 8 pixels each, 24 in all, carry the pointer far enough to
        // start a drag. The exec call then blocks until the timer's release.
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(0, 8));
        QTest::mouseMove(window, start + QPoint(0, 16));
        QTest::mouseMove(window, start + QPoint(0, 24));
        // The wait lasts up to three seconds for the drop to reach the collected list.
        QTRY_COMPARE_WITH_TIMEOUT(frame->CollectedListBox()->Count(), 1, 3000);
        QVERIFY(chartMutedDuringDrag);
        // After the drop, the chart takes mouse input again.
        QVERIFY(!frame->SpaceChart()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(frame->CollectedListBox()->Item(0).Text, QStringLiteral("one"));
        // The collected row leaves the folder list, so two rows become one.
        QCOMPARE(frame->FolderList()->Count(), 1);
    }
};

QUARVEL_UI_TEST_MAIN(TResultsDragTest)
#include "ResultsDragTest.moc"
