// SPDX-License-Identifier: GPL-3.0-or-later
// What a scan's rules left out, on the results screen, offscreen: the header says by how many
// rules (its tool tip lists them), and the folders and files left out stand greyed at the end of
// the rows, "excluded", with no size and no action.
#include "app/UiTestMain.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::MakeFile;

class TResultsLeftOutTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void leftOutItemsAreShownAndCountNothing()
    {
        const QString root = FTemp.path() + "/tree";
        QVERIFY(MakeFile(root + "/app/src/main.c", 5'000));
        QVERIFY(MakeFile(root + "/app/node_modules/lib/big.js", 9'000'000));
        for (const char* object : {"a.o", "b.o", "c.o", "d.o", "e.o", "f.o"})
            QVERIFY(MakeFile(root + "/app/" + object, 1'000'000));
        QVERIFY(MakeFile(root + "/app/one.o", 1'000'000));
        QVERIFY(MakeFile(root + "/lib/x.o", 1'000'000));
        QVERIFY(MakeFile(root + "/lib/keep.a", 2'000));
        TScanRules rules;
        rules.Add({TScanRuleKind::rkPattern, "node_modules", true});
        rules.Add({TScanRuleKind::rkPattern, "*.o", true});
        rules.Add({TScanRuleKind::rkPattern, "*.tmp", false}); // off: not counted, not said
        const std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->SetRules(rules);
        scanner->Scan(root.toStdString(), 0);
        QVERIFY(scanner->Wait());
        QCOMPARE(scanner->FolderSize(root.toStdString()).value_or(-1), std::int64_t{7'000});

        TfrResultsFrame frame;
        frame.resize(790, 488);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        TScanItemInfo item;
        item.Path = root.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = scanner;
        frame.SetScanInfo(item);
        QVERIFY(frame.txtItems()->text().endsWith(Tr("%1 rules").arg(2)));
        QVERIFY(frame.txtItems()->toolTip().contains(QStringLiteral("node_modules")));
        QVERIFY(!frame.txtItems()->toolTip().contains(QStringLiteral("*.tmp")));

        // In "lib": the one object file by name, greyed, after the counted rows.
        frame.ShowFolder(root.toStdString() + "/lib");
        const TFolderListBox* list = frame.FolderList();
        QVERIFY(list->Count() >= 2);
        const TFolderListBoxItem& last = list->Item(list->Count() - 1);
        QCOMPARE(last.Text, QStringLiteral("x.o"));
        QVERIFY(last.Gone);
        QCOMPARE(last.Detail, Tr("excluded"));
        QCOMPARE(last.FSpaceUsed, std::int64_t{0});
        QVERIFY(!frame.Model().ChangedSinceScan()); // what was left out is no change on the disk

        // In "app": the folder by name, and seven object files in one row that counts them.
        frame.ShowFolder(root.toStdString() + "/app");
        QStringList greyed;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i).Gone)
                greyed << list->Item(i).Text + QStringLiteral(": ") + list->Item(i).Detail;
        QCOMPARE(greyed,
                 (QStringList{QStringLiteral("node_modules: ") + Tr("excluded"),
                              Tr("Files left out by the scan rules") + QStringLiteral(": ") +
                                  QString::fromStdString(FilesText(7))}));
    }
};

QUARVEL_UI_TEST_MAIN(TResultsLeftOutTest)
#include "ResultsLeftOutTest.moc"
