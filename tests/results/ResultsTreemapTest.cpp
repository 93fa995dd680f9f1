// SPDX-License-Identifier: GPL-3.0-or-later
// The treemap on the results screen, offscreen: the switch puts it in the pie's place and is
// remembered, a tile chosen marks its row and a row chosen by the keys selects its tile, a double
// click opens a folder, collected folders are hatched, and a small window shows the lists alone.
#include "app/UiTestMain.h"
#include "engine/app/AppSettings.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/TreemapView.h"

#include <QChartView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::MakeFile;

class TResultsTreemapTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<TfrResultsFrame> FFrame;

    std::string Path(const QString& aRelative) const { return (FRoot + "/" + aRelative).toStdString(); }

    void Show(QSize aSize = QSize(790, 488))
    {
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(aSize);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        TScanItemInfo item;
        item.Path = FRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = FScanner;
        FFrame->SetScanInfo(item);
    }

    void WaitForPicture() { QTRY_VERIFY(FFrame->Treemap()->Picture() && !FFrame->Treemap()->Busy()); }

    // The tile of a path in the picture on show.
    const TTreemapTile* TileOf(const std::string& aPath) const
    {
        const TTreemapLayout& layout = FFrame->Treemap()->Picture()->Layout;
        const std::optional<TIndexItem> item = ItemOfPath(*FScanner->Files(), aPath);
        if (!item)
            return nullptr;
        const std::optional<std::uint32_t> tile = FindTile(layout, *FScanner->Files(), *item);
        return tile ? &layout.Tiles[*tile] : nullptr;
    }

    QPoint CentreOf(const TTreemapTile& aTile) const
    {
        const TTreemapRect& r = aTile.Content;
        return QPoint(static_cast<int>((r.Left + r.Right) / 2), static_cast<int>((r.Top + r.Bottom) / 2));
    }

    int RowOf(const std::string& aPath) const
    {
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            if (FFrame->FolderList()->Item(i).FPath == aPath)
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + "/tree";
        QVERIFY(MakeFile(FRoot + "/videos/holiday.mp4", 40'000'000));
        QVERIFY(MakeFile(FRoot + "/videos/old/clip.mkv", 20'000'000));
        QVERIFY(MakeFile(FRoot + "/photos/a.jpg", 15'000'000));
        QVERIFY(MakeFile(FRoot + "/photos/b.jpg", 10'000'000));
        QVERIFY(MakeFile(FRoot + "/disk.iso", 25'000'000));
        FScanner = TScanner::Create();
        FScanner->Scan(FRoot.toStdString(), 0);
        QVERIFY(FScanner->Wait());
    }

    void init() { AppSettings().ResetToDefaults(); }

    void theSwitchPutsTheTreemapInThePiesPlace()
    {
        Show();
        QVERIFY(!FFrame->TreemapOnShow());
        QVERIFY(FFrame->SpaceChart()->isVisible());
        FFrame->btnTreemap()->click();
        QVERIFY(FFrame->TreemapOnShow());
        QVERIFY(FFrame->Treemap()->isVisible());
        QVERIFY(!FFrame->SpaceChart()->isVisible());
        QVERIFY(AppSettings().Treemap());
        WaitForPicture();

        // The next screen starts with it; a window too small for a chart shows the lists alone.
        Show(QSize(320, 240));
        QVERIFY(FFrame->btnTreemap()->isChecked());
        QVERIFY(!FFrame->TreemapOnShow());
        QVERIFY(!FFrame->Treemap()->isVisible());
        QVERIFY(FFrame->FolderList()->isVisible());
    }

    void tilesAndRowsChooseEachOther()
    {
        AppSettings().SetTreemap(true);
        Show();
        WaitForPicture();
        const TTreemapTile* photos = TileOf(Path("photos"));
        QVERIFY(photos);
        QTest::mouseClick(FFrame->Treemap(), Qt::LeftButton, {}, CentreOf(*photos));
        QCOMPARE(FFrame->FolderList()->MarkedRow(), RowOf(Path("photos")));

        // The keys on the rows move the tile's selection with them.
        FFrame->FolderList()->setFocus();
        FFrame->FolderList()->SetCurrentRow(0);
        QTest::keyClick(FFrame->FolderList(), Qt::Key_Down);
        const int row = FFrame->FolderList()->CurrentRow();
        QVERIFY(FFrame->Treemap()->Selected().has_value());
        QCOMPARE(ItemPath(*FScanner->Files(), *FFrame->Treemap()->Selected()), FFrame->FolderList()->Item(row).FPath);

        // A double click on a folder's tile opens it.
        const TTreemapTile* videos = TileOf(Path("videos"));
        QVERIFY(videos);
        QTest::mouseDClick(FFrame->Treemap(), Qt::LeftButton, {}, CentreOf(*videos));
        QCOMPARE(FFrame->CurrentPath(), Path("videos"));
        WaitForPicture();
        QVERIFY(TileOf(Path("videos/old")));
    }

    void collectedFoldersAreHatched()
    {
        AppSettings().SetTreemap(true);
        Show();
        WaitForPicture();
        QVERIFY(!TileOf(Path("photos"))->Collected);
        FFrame->CollectRow(RowOf(Path("photos")));
        WaitForPicture();
        const TTreemapTile* photos = TileOf(Path("photos"));
        QVERIFY(photos && photos->Collected);
        QCOMPARE(FFrame->Model().GetCollectedSize(), std::int64_t{25'000'000});
    }
};

QUARVEL_UI_TEST_MAIN(TResultsTreemapTest)
#include "ResultsTreemapTest.moc"
