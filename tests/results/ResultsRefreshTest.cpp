// SPDX-License-Identifier: GPL-3.0-or-later
// F5 on a folder whose way down from the scan's start now passes a link: the refresh is refused
// with a message that says where the link stands, and the figures on show stay the scan's, with
// nothing of the folder the link points to.
#include "app/UiTestMain.h"
#include "engine/scan/Scanner.h"
#include "support/DialogProbe.h"
#include "support/SparseFile.h"
#include "ui/kit/AppDialog.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::MakeFile;

class TResultsRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void aLinkOnTheWayRefusesTheRefreshWithAMessage()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/t";
        QVERIFY(MakeFile(root + "/a/b/f", 100));
        QVERIFY(MakeFile(root + "/other/g", 50));
        QVERIFY(MakeFile(temp.path() + "/decoy/b/bait", 7'777));
        auto scanner = TScanner::Create();
        scanner->Scan(root.toStdString(), 0);
        QVERIFY(scanner->Wait());
        TScanItemInfo item;
        item.Path = root.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = scanner;
        TfrResultsFrame frame;
        frame.resize(790, 488);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.SetScanInfo(item);
        const std::string b = (root + "/a/b").toStdString();
        frame.ShowFolder(b);

        QVERIFY(QDir(root + "/a").removeRecursively());
        QVERIFY(QFile::link(temp.path() + "/decoy", root + "/a"));
        QString header;
        QString body;
        testsupport::WhenDialogOpen([&](TAppDialog* aDialog) {
            header = aDialog->txtHeader()->text();
            body = aDialog->txtBody()->text();
            aDialog->Buttons().front()->click();
        });
        QTest::keyClick(frame.FolderList(), Qt::Key_F5);
        QVERIFY(frame.Refreshing());
        QTRY_VERIFY(!frame.Refreshing());
        QTRY_VERIFY(!body.isEmpty());
        QCOMPARE(header, QStringLiteral("The folder was not scanned again"));
        QVERIFY2(body.startsWith(root + "/a is now a link"), qPrintable(body));
        QCOMPARE(frame.CurrentPath(), b);
        QCOMPARE(frame.Model().FolderSize(b), std::optional<std::int64_t>(100));
        QCOMPARE(frame.Model().FolderSize(root.toStdString()), std::optional<std::int64_t>(150));
        QVERIFY(!frame.Model().FolderSize(b + "/b"));
    }
};

QUARVEL_UI_TEST_MAIN(TResultsRefreshTest)
#include "ResultsRefreshTest.moc"
