// SPDX-License-Identifier: GPL-3.0-or-later
// Folders that could not be read, on the results screen: a row of its own even at 0 B, marked and
// with the reason in its tool tip and for a screen reader, and a list of them all, with why,
// beside the chart.
#include "app/UiTestMain.h"
#include "engine/exchange/ImportFile.h"
#include "engine/scan/Scanner.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>

class TResultsUnreadableTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    std::unique_ptr<TfrResultsFrame> FFrame;

    static int RowOf(const TFolderListBox* aList, const std::string& aPath)
    {
        for (int i = 0; i < aList->Count(); ++i)
            if (aList->Item(i).FPath == aPath)
                return i;
        return -1;
    }

private slots:
    void cleanup() { FFrame.reset(); }

    // A saved scan whose file marks two folders as unreadable, one of them empty.
    void unreadableFoldersAreRowsWithTheirReasonAndAListOfTheirOwn()
    {
        const std::string file = (FTemp.path() + QStringLiteral("/scan.json")).toStdString();
        std::ofstream(file) << R"([1,2,{"progname":"quarvel","progver":"1","timestamp":1700000000},)"
                            << R"([{"name":"/data"},)"
                            << R"([{"name":"locked","read_error":true}],)"
                            << R"([{"name":"half","read_error":true},{"name":"a.bin","asize":4000}],)"
                            << R"([{"name":"fine"},{"name":"b.bin","asize":9000}]]])";
        std::string error;
        const std::optional<TOpenedScan> opened = OpenScanFile(file, 0, error);
        QVERIFY2(opened, error.c_str());
        TScanItemInfo item;
        item.Path = "/data";
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = opened->Scanner;
        item.SavedFrom = file;
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(790, 488);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        FFrame->SetScanInfo(item);

        TFolderListBox* list = FFrame->FolderList();
        QVERIFY(list->WarningOf);
        const int locked = RowOf(list, "/data/locked");
        const int half = RowOf(list, "/data/half");
        const int fine = RowOf(list, "/data/fine");
        QVERIFY2(locked >= 0, "an unreadable folder has a row even at 0 B");
        QVERIFY(half >= 0 && fine >= 0);
        QVERIFY(list->WarningOf(list->Item(locked)).startsWith(QStringLiteral("Could not be read")));
        QVERIFY(list->WarningOf(list->Item(half)).startsWith(QStringLiteral("Could not be read")));
        QVERIFY(list->WarningOf(list->Item(fine)).isEmpty());
        QVERIFY(list->AccessibleText(locked).contains(QStringLiteral("Could not be read")));

        // "Which folders?" under the note lists them beside the chart, each with why; a click on
        // one shows it in its folder.
        auto* which = FFrame->findChild<QPushButton*>(QStringLiteral("btnUnreadable"));
        QVERIFY(which && which->isVisible());
        which->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvUnreadable);
        TFolderListBox* panel = FFrame->ListPanel()->List();
        QCOMPARE(panel->Count(), 2);
        for (int i = 0; i < panel->Count(); ++i)
            QVERIFY(!panel->Item(i).Change.isEmpty());
        which->click(); // a second click goes back to the chart
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
        which->click();
        FFrame->PanelItemClick(RowOf(panel, "/data/half"));
        QCOMPARE(list->Item(list->CurrentRow()).FPath, std::string("/data/half"));
    }
};

QUARVEL_UI_TEST_MAIN(TResultsUnreadableTest)
#include "ResultsUnreadableTest.moc"
