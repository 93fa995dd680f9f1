// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen's two switches, offscreen on a generated tree with a sparse file, written
// files, a file with two names and many small files: "Size on disk" makes every figure the space
// on the drive (equal to du -B1), collected items take their new weights and leave the views, the
// choice is remembered; "File counts" puts the number of files below each folder on its row.
#include "app/UiTestMain.h"
#include "engine/app/AppSettings.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::MakeFile;

namespace {

bool WriteBytes(const QString& aPath, qint64 aSize)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile file(aPath);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(aSize, 'w')) == aSize;
}

// du's space on the drive of each folder directly below aRoot and of aRoot ("."), in bytes.
std::map<QString, std::int64_t> DuTotals(const QString& aRoot)
{
    QProcess du;
    du.setWorkingDirectory(aRoot);
    du.start(QStringLiteral("du"), {QStringLiteral("-B1"), QStringLiteral("--max-depth=1"), QStringLiteral(".")});
    std::map<QString, std::int64_t> totals;
    if (!du.waitForFinished(30'000) || du.exitCode() != 0)
        return totals;
    for (const QString& line : QString::fromUtf8(du.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf('\t');
        totals[line.mid(tab + 1).remove(QStringLiteral("./"))] = line.left(tab).toLongLong();
    }
    return totals;
}

} // namespace

class TResultsWeighingTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<TfrResultsFrame> FFrame;

    std::string Path(const QString& aRelative) const { return (FRoot + "/" + aRelative).toStdString(); }

    void Show()
    {
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(790, 488);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        TScanItemInfo item;
        item.Path = FRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = FScanner;
        FFrame->SetScanInfo(item);
    }

    // The sizes of the folder rows, by name.
    std::map<QString, std::int64_t> FolderRows() const
    {
        std::map<QString, std::int64_t> rows;
        const TFolderListBox* list = FFrame->FolderList();
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i).FIsFolder)
                rows[list->Item(i).Text] = list->Item(i).FSpaceUsed;
        return rows;
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + "/tree";
        QVERIFY(MakeFile(FRoot + "/images/disk.img", 50'000'000)); // sparse: no blocks
        QVERIFY(WriteBytes(FRoot + "/docs/report.pdf", 300'000));
        QVERIFY(QDir().mkpath(FRoot + "/docs/old"));
        QVERIFY(QFile::link(FRoot + "/docs/report.pdf", FRoot + "/docs/shortcut.pdf")); // a link: weighs nothing
        QVERIFY(::link((FRoot + "/docs/report.pdf").toLocal8Bit().constData(),
                       (FRoot + "/docs/old/report-copy.pdf").toLocal8Bit().constData()) == 0);
        for (int i = 0; i < 120; ++i)
            QVERIFY(WriteBytes(FRoot + QStringLiteral("/small/note%1.txt").arg(i), 100)); // a block each
        FScanner = TScanner::Create();
        FScanner->Scan(FRoot.toStdString(), 0);
        QVERIFY(FScanner->Wait());
        QVERIFY(FScanner->Files());
    }

    void init() { AppSettings().ResetToDefaults(); }

    void sizeOnDiskIsWhatDuCountsAndIsRemembered()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("du")).isEmpty())
            QSKIP("du is missing");
        Show();
        QVERIFY(!FFrame->SizeOnDisk());
        QVERIFY(!FFrame->btnSizeOnDisk()->isChecked());
        const std::map<QString, std::int64_t> byLength = FolderRows();
        QCOMPARE(byLength.at("images"), std::int64_t{50'000'000});
        QCOMPARE(byLength.at("small"), std::int64_t{12'000});

        FFrame->btnSizeOnDisk()->click();
        QVERIFY(FFrame->SizeOnDisk());
        const std::map<QString, std::int64_t> du = DuTotals(FRoot);
        QVERIFY(!du.empty());
        QCOMPARE(FFrame->txtUsed()->text(), QString::fromStdString(FormatSize(du.at("."))));
        QCOMPARE(*FFrame->Model().FolderSize(FRoot.toStdString()), du.at("."));
        const std::map<QString, std::int64_t> onDisk = FolderRows();
        for (const QString name : {"images", "docs", "small"}) {
            if (onDisk.count(name))
                QCOMPARE(onDisk.at(name), du.at(name));
        }
        QVERIFY(FFrame->txtItems()->text().endsWith(Tr("size on disk")));
        QVERIFY(AppSettings().SizeOnDisk());
        QFile settings(QString::fromStdString(TAppSettings::SettingsFileName()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("SizeOnDisk=1"));

        // A new screen (the next start) weighs by space at once; off again gives lengths back.
        Show();
        QVERIFY(FFrame->btnSizeOnDisk()->isChecked());
        QVERIFY(FFrame->SizeOnDisk());
        QCOMPARE(*FFrame->Model().FolderSize(FRoot.toStdString()), du.at("."));
        FFrame->SetSizeOnDisk(false);
        QCOMPARE(FolderRows(), byLength);
        QVERIFY(!AppSettings().SizeOnDisk());
    }

    void collectedItemsAreWeighedAgainAndLeaveTheViews()
    {
        Show();
        FFrame->SetSizeOnDisk(false);
        int images = -1;
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            if (FFrame->FolderList()->Item(i).Text == "images")
                images = i;
        QVERIFY(images >= 0);
        FFrame->CollectRow(images);
        QCOMPARE(FFrame->Model().GetCollectedSize(), std::int64_t{50'000'000});
        FFrame->btnTypes()->click();
        const auto typesTotal = [&] {
            std::int64_t total = 0;
            const TFolderListBox* list = FFrame->TypesView()->List();
            for (int i = 0; i < list->Count(); ++i)
                total += list->Item(i).FSpaceUsed;
            return total;
        };
        // The view counts what is left: the documents and the notes, not the collected image.
        QCOMPARE(typesTotal(), std::int64_t{300'000 + 300'000 + 12'000});

        FFrame->SetSizeOnDisk(true);
        const std::int64_t imageSpace = *FFrame->Model().FolderSize(Path("images"));
        QVERIFY(imageSpace < 1'000'000); // the folder's own block, the sparse file almost none
        QCOMPARE(FFrame->Model().GetCollectedSize(), imageSpace);
        QCOMPARE(FFrame->CollectedListBox()->Item(0).FSpaceUsed, imageSpace);
        QVERIFY(FFrame->TypesView()->isVisible());
        // By space the file with two names counts once, and each note takes a whole block.
        const auto blocksOf = [&](const QString& aRelative) {
            struct stat st {};
            return ::stat(Path(aRelative).c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
        };
        std::int64_t expected = blocksOf("docs/report.pdf");
        for (int i = 0; i < 120; ++i)
            expected += blocksOf(QStringLiteral("small/note%1.txt").arg(i));
        QCOMPARE(typesTotal(), expected);
        FFrame->SetSizeOnDisk(false);
    }

    void fileCountsStandOnFolderRows()
    {
        Show();
        QVERIFY(!FFrame->btnFileCounts()->isChecked());
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            QVERIFY(FFrame->FolderList()->Item(i).Count.isEmpty());
        FFrame->btnFileCounts()->click();
        QVERIFY(AppSettings().FileCounts());
        std::map<QString, QString> counts;
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            counts[FFrame->FolderList()->Item(i).Text] = FFrame->FolderList()->Item(i).Count;
        QCOMPARE(counts.at("small"), QString::fromStdString(FilesText(120)));
        QCOMPARE(counts.at("docs"), QString::fromStdString(FilesText(2))); // the link is no file, as for find -type f
        QCOMPARE(counts.at("images"), QString::fromStdString(FilesText(1)));
        QVERIFY(FFrame->FolderList()->AccessibleText(0).contains(FFrame->FolderList()->Item(0).Count));
        FFrame->SetFileCounts(false);
        QVERIFY(FFrame->FolderList()->Item(0).Count.isEmpty());
    }
};

QUARVEL_UI_TEST_MAIN(TResultsWeighingTest)
#include "ResultsWeighingTest.moc"
