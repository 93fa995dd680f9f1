// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen beyond its chart, offscreen on generated trees: the rest of a folder, the
// largest files of the scan, every folder and file within reach by clicks, chart labels that never
// collide, and small windows that show the lists alone.
#include "app/UiTestMain.h"
#include "engine/core/AppMessages.h"
#include "engine/history/AppHistory.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "platform/PathUtil.h"
#include "platform/SystemName.h"
#include "support/SparseFile.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/Tr.h"
#include "ui/results/PieLabels.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"

#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using testsupport::MakeFile;

namespace {

// A tree with more of everything than the chart and the rows show: at the top one big folder,
// ten thin ones with long names and nine files; in each thin folder eight subfolders and seven
// files.
void MakeWideTree(const QString& aRoot)
{
    QVERIFY(MakeFile(aRoot + "/huge/disk.img", 5'000'000));
    for (int i = 0; i < 10; ++i) {
        const QString thin = aRoot + QStringLiteral("/thin neighbour %1 with a rather long name").arg(i);
        for (int j = 0; j < 8; ++j)
            QVERIFY(MakeFile(thin + QStringLiteral("/sub%1/data").arg(j), 10'000 + 1'000 * j + i));
        for (int j = 0; j < 7; ++j)
            QVERIFY(MakeFile(thin + QStringLiteral("/file%1.bin").arg(j), 2'000 + 100 * j + i));
    }
    for (int j = 0; j < 9; ++j)
        QVERIFY(MakeFile(aRoot + QStringLiteral("/loose%1.bin").arg(j), 50'000 + 1'000 * j));
}

std::shared_ptr<TScanner> ScanOf(const QString& aPath)
{
    auto scanner = TScanner::Create();
    scanner->Scan(aPath.toStdString(), 0);
    return scanner->Wait() ? scanner : nullptr;
}

// Every counted file below aRoot (size above 0) with its size.
std::map<std::string, std::int64_t> FilesOnDisk(const QString& aRoot)
{
    std::map<std::string, std::int64_t> files;
    QDirIterator it(aRoot, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.size() > 0)
            files[info.filePath().toStdString()] = info.size();
    }
    return files;
}

std::map<std::string, std::int64_t> RowsOf(const TFolderListBox* aList)
{
    std::map<std::string, std::int64_t> rows;
    for (int i = 0; i < aList->Count(); ++i)
        if (!aList->Item(i).FPath.empty())
            rows[aList->Item(i).FPath] = aList->Item(i).FSpaceUsed;
    return rows;
}

int RowOf(const TFolderListBox* aList, const std::string& aPath)
{
    for (int i = 0; i < aList->Count(); ++i)
        if (aList->Item(i).FPath == aPath)
            return i;
    return -1;
}

bool Overlap(const QRectF& a, const QRectF& b) { return a.intersects(b); }

// Whether a rectangle lies on a disc: its nearest point is inside the circle.
bool OnDisc(const QRectF& aRect, QPointF aCentre, qreal aRadius)
{
    const qreal x = std::clamp(aCentre.x(), aRect.left(), aRect.right());
    const qreal y = std::clamp(aCentre.y(), aRect.top(), aRect.bottom());
    return std::hypot(x - aCentre.x(), y - aCentre.y()) < aRadius;
}

} // namespace

class TResultsListsTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<TfrResultsFrame> FFrame;

    std::string Path(const QString& aRelative) const { return (FRoot + "/" + aRelative).toStdString(); }

    // The entry of aScanner's scan of aRoot (aSavedFrom: a saved scan's file), shown in a new frame.
    static TScanItemInfo EntryOf(const std::shared_ptr<TScanner>& aScanner, const QString& aRoot,
                                 const QString& aSavedFrom = {})
    {
        TScanItemInfo item;
        item.Path = aRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = aScanner;
        item.SavedFrom = aSavedFrom.toStdString();
        return item;
    }

    void Show(const TScanItemInfo& aItem, QSize aSize = {790, 488})
    {
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(aSize);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        FFrame->SetScanInfo(aItem);
    }

    void Show(const std::shared_ptr<TScanner>& aScanner, const QString& aRoot, QSize aSize = {790, 488})
    {
        Show(EntryOf(aScanner, aRoot), aSize);
    }

    int RestRow() const
    {
        const TFolderListBox* list = FFrame->FolderList();
        const int last = list->Count() - 1;
        return last >= 0 && list->Item(last).FPath.empty() ? last : -1;
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + "/wide";
        MakeWideTree(FRoot);
        FScanner = ScanOf(FRoot);
        QVERIFY(FScanner);
    }

    void cleanup() { FFrame.reset(); }

    // The rest holds every subfolder the chart leaves out and every file of the folder (as the grey
    // slice counts them), and nothing else; its row gives their sum and opens it; it sorts,
    // collects and opens folders.
    void restListHoldsWhatTheChartAndRowsLeaveOut()
    {
        Show(FScanner, FRoot);
        const TResultsModel& model = FFrame->Model();
        std::map<std::string, std::int64_t> expected;
        for (const auto& [name, total] : FScanner->Folders().SubFolders(FRoot.toStdString()))
            expected[ChildPath(FRoot.toStdString(), name)] = total;
        for (const TResultEntry& slice : model.CurrentLevel())
            expected.erase(slice.Key);
        // The first five files have rows above the rest: the rest holds the others alone.
        const auto& files = model.Files();
        QCOMPARE(files.size(), std::size_t(9));
        for (std::size_t i = kMaxFileRows; i < files.size(); ++i)
            expected[files[i].Key] = files[i].Value;
        QVERIFY(expected.size() > 5);

        const int restRow = RestRow();
        QVERIFY(restRow >= 0);
        std::int64_t sum = 0;
        for (const auto& [path, size] : expected)
            sum += size;
        QCOMPARE(FFrame->FolderList()->Item(restRow).FSpaceUsed, sum);
        QTest::mouseClick(FFrame->FolderList()->viewport(), Qt::LeftButton, {},
                          FFrame->FolderList()->RowRect(restRow).center());
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvRest);
        TResultsListPanel* panel = FFrame->ListPanel();
        TFolderListBox* list = panel->List();
        QCOMPARE(RowsOf(list), expected);

        // Biggest first; by name A to Z; the same button again Z to A.
        for (int i = 1; i < list->Count(); ++i)
            QVERIFY(list->Item(i - 1).FSpaceUsed >= list->Item(i).FSpaceUsed);
        QTest::mouseClick(panel->btnSortByName(), Qt::LeftButton);
        for (int i = 1; i < list->Count(); ++i)
            QVERIFY(QString::localeAwareCompare(list->Item(i - 1).Text, list->Item(i).Text) <= 0);
        QTest::mouseClick(panel->btnSortByName(), Qt::LeftButton);
        QVERIFY(QString::localeAwareCompare(list->Item(0).Text, list->Item(list->Count() - 1).Text) > 0);

        // Space collects from the rest, which stays open without the row; a drag is taken too.
        list->setFocus();
        list->SetCurrentRow(0);
        const std::string first = list->Item(0).FPath;
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(model.IsCollected(first));
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvRest);
        QCOMPARE(RowOf(list, first), -1);
        std::unique_ptr<QMimeData> data(list->MimeDataFor(0));
        const std::string second = list->Item(0).FPath;
        QVERIFY(FFrame->ltBinDragOver(data.get(), list));
        FFrame->ltBinDragDrop(data.get(), list);
        QVERIFY(model.IsCollected(second));

        // A folder of the rest opens on the chart.
        QTest::mouseClick(panel->btnSortBySize(), Qt::LeftButton);
        int folderRow = -1;
        for (int i = 0; i < list->Count() && folderRow < 0; ++i)
            if (list->Item(i).FIsFolder)
                folderRow = i;
        QVERIFY(folderRow >= 0);
        const std::string folder = list->Item(folderRow).FPath;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(folderRow).center());
        QCOMPARE(FFrame->CurrentPath(), folder);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
        QVERIFY(FFrame->SpaceChart()->isVisible());
    }

    // Starting at the root and clicking only rows, slices and the rest's row, every folder the
    // scan counted and every counted file is reached.
    void everyFolderAndFileIsWithinReachByClicks()
    {
        Show(FScanner, FRoot);
        std::set<std::string> folders;
        std::map<std::string, std::int64_t> files;
        std::vector<std::string> toVisit{FRoot.toStdString()};
        std::set<std::string> visited;
        while (!toVisit.empty()) {
            const std::string folder = toVisit.back();
            toVisit.pop_back();
            if (!visited.insert(folder).second)
                continue;
            FFrame->ShowFolder(folder);
            QCOMPARE(FFrame->CurrentPath(), folder);
            const auto take = [&](const TFolderListBox* aList) {
                for (int i = 0; i < aList->Count(); ++i) {
                    const TFolderListBoxItem& row = aList->Item(i);
                    if (row.FPath.empty())
                        continue;
                    if (row.FIsFolder) {
                        folders.insert(row.FPath);
                        toVisit.push_back(row.FPath);
                    } else {
                        files[row.FPath] = row.FSpaceUsed;
                    }
                }
            };
            take(FFrame->FolderList());
            if (const int rest = RestRow(); rest >= 0) {
                FFrame->FolderItemClick(rest);
                QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvRest);
                take(FFrame->ListPanel()->List());
            }
        }
        std::set<std::string> scanned;
        const std::string below = FRoot.toStdString() + "/";
        FScanner->Folders().VisitFolders([&](std::string_view aKey, std::int64_t) {
            if (aKey.substr(0, below.size()) == below)
                scanned.emplace(aKey);
        });
        QCOMPARE(folders, scanned);
        QCOMPARE(files, FilesOnDisk(FRoot));
    }

    // The largest files are the scan's biggest files, without what is collected; one opens in its
    // folder with its row current (among the rows or in the rest).
    void largestFilesListTheScansBiggestFiles()
    {
        Show(FScanner, FRoot);
        QTest::mouseClick(FFrame->btnLargestFiles(), Qt::LeftButton);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvLargest);
        TFolderListBox* list = FFrame->ListPanel()->List();
        const std::map<std::string, std::int64_t> onDisk = FilesOnDisk(FRoot);
        QCOMPARE(RowsOf(list), onDisk); // fewer files than the scan keeps
        for (int i = 1; i < list->Count(); ++i)
            QVERIFY(list->Item(i - 1).FSpaceUsed >= list->Item(i).FSpaceUsed);
        QCOMPARE(list->Item(0).Text, QStringLiteral("huge/disk.img"));

        // Collecting a folder takes its files out of the list.
        const std::string thin = Path("thin neighbour 3 with a rather long name");
        QVERIFY(FFrame->Model().FolderSize(thin));
        FFrame->ShowFolder(thin);
        FFrame->ShowFolder(FRoot.toStdString());
        TResultsModel& model = const_cast<TResultsModel&>(FFrame->Model());
        model.Collect({thin, *FFrame->Model().FolderSize(thin), true, 0});
        FFrame->ShowLargestFiles();
        for (int i = 0; i < list->Count(); ++i)
            QVERIFY(list->Item(i).FPath.rfind(thin + "/", 0) != 0);
        QCOMPARE(list->Count(), static_cast<int>(onDisk.size()) - 15);

        // A file among its folder's rows, then one in the rest of its folder.
        for (const std::string& file : {Path("thin neighbour 5 with a rather long name/file6.bin"),
                                        Path("thin neighbour 5 with a rather long name/file0.bin")}) {
            FFrame->ShowLargestFiles();
            const int row = RowOf(list, file);
            QVERIFY(row >= 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
            QCOMPARE(FFrame->CurrentPath(), Path("thin neighbour 5 with a rather long name"));
            const TFolderListBox* shown =
                FFrame->ListView() == TfrResultsFrame::TListView::lvRest ? list : FFrame->FolderList();
            QCOMPARE(shown->Item(shown->CurrentRow()).FPath, file);
        }
    }

    void chartLabelsNeverCollide_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(790, 488), QSize(640, 368), QSize(400, 268)}) {
            const QString at = QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable("thin neighbours" + at)) << "thin" << size;
            QTest::newRow(qPrintable("one huge slice" + at)) << "huge" << size;
            QTest::newRow(qPrintable("long names" + at)) << "long" << size;
        }
    }

    // No two labels overlap and none leaves the chart; where the chart is too small to read, the
    // screen shows the lists alone.
    void chartLabelsNeverCollide()
    {
        QFETCH(QString, tree);
        QFETCH(QSize, size);
        QTemporaryDir temp;
        const QString root = temp.path() + "/" + tree;
        if (tree == "thin") {
            // Ten thin neighbours between two wide ones, so that the chart takes six.
            QVERIFY(MakeFile(root + "/wide-a/f", 400'000));
            for (int i = 0; i < 10; ++i)
                QVERIFY(MakeFile(root + QStringLiteral("/thin%1/f").arg(i), 60'000 - 100 * i));
            QVERIFY(MakeFile(root + "/wide-b/f", 300'000));
        } else if (tree == "huge") {
            QVERIFY(MakeFile(root + "/huge/f", 100'000'000));
            for (int i = 0; i < 5; ++i)
                QVERIFY(MakeFile(root + QStringLiteral("/tiny%1/f").arg(i), 10'000 + i));
        } else {
            for (int i = 0; i < 6; ++i)
                QVERIFY(MakeFile(
                    root + QStringLiteral("/%1 a folder name far longer than any label could ever show").arg(i) + "/f",
                    100'000 + 10'000 * i));
        }
        auto scanner = ScanOf(root);
        QVERIFY(scanner);
        Show(scanner, root, size);
        const std::vector<QRectF> rects = FFrame->ChartLabelRects();
        if (FFrame->ListsAlone()) {
            QVERIFY(size.width() < 500);
            QVERIFY(!FFrame->SpaceChart()->isVisible());
            QVERIFY(rects.empty());
            return;
        }
        QVERIFY(size.width() >= 600);
        QVERIFY(!rects.empty());
        const QRectF area = FFrame->ChartLabelArea();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            QVERIFY2(area.contains(rects[i]), qPrintable(QStringLiteral("label %1 leaves the chart").arg(i)));
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!Overlap(rects[i], rects[j]), qPrintable(QStringLiteral("labels %1 and %2").arg(i).arg(j)));
        }
    }

    // The placing alone, on more slices than the screen ever gives it, in a 400x300 chart and a
    // large one: shown labels never overlap, stay inside and off the pie; thin ones give way.
    void placingKeepsLabelsApartOnAnyPie()
    {
        QFont font;
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        for (const QRectF area : {QRectF(0, 0, 400, 300), QRectF(0, 0, 466, 390), QRectF(0, 0, 1200, 800)}) {
            for (const int count : {3, 7, 30}) {
                std::vector<TPieLabelSlice> slices;
                qreal angle = 0;
                for (int i = 0; i < count; ++i) {
                    const qreal span = i == 0 ? 360 - (count - 1) * 2.0 : 2.0;
                    slices.push_back({QStringLiteral("a label that is much too long %1").arg(i), angle, span});
                    angle += span;
                }
                const QPointF centre = area.center();
                const qreal radius = std::min(area.width(), area.height()) * 0.3;
                const auto places = PlacePieLabels(slices, centre, radius, area, metrics);
                QCOMPARE(places.size(), slices.size());
                int shown = 0;
                for (std::size_t i = 0; i < places.size(); ++i) {
                    if (!places[i].Shown)
                        continue;
                    ++shown;
                    QVERIFY(area.contains(places[i].Box));
                    QVERIFY(!OnDisc(places[i].Box, centre, radius));
                    for (std::size_t j = i + 1; j < places.size(); ++j)
                        QVERIFY(!places[j].Shown || !Overlap(places[i].Box, places[j].Box));
                }
                QVERIFY(places[0].Shown); // the widest slice keeps its label
                QVERIFY(shown >= std::min(count, 3));
                if (count == 30 && area.height() <= 300)
                    QVERIFY(shown < count); // more than fit: the thinnest give way
            }
        }
    }

    void smallWindowsShowTheListsAlone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alone");
        QTest::newRow("design size") << QSize(790, 488) << false;
        QTest::newRow("scale 2 on 1280x800") << QSize(640, 368) << false;
        QTest::newRow("400x300") << QSize(400, 268) << true;
        QTest::newRow("320x240") << QSize(320, 208) << true;
    }

    // Whatever the size, the header, the rows, the space lines, the collected area and the path
    // bar never overlap, and at least one row shows.
    void smallWindowsShowTheListsAlone()
    {
        QFETCH(QSize, size);
        QFETCH(bool, alone);
        Show(FScanner, FRoot, size);
        QCOMPARE(FFrame->ListsAlone(), alone);
        QCOMPARE(FFrame->SpaceChart()->isVisible(), !alone);
        std::vector<QRect> parts;
        const auto inFrame = [&](QWidget* aWidget) {
            return QRect(aWidget->mapTo(FFrame.get(), QPoint(0, 0)), aWidget->size());
        };
        for (QWidget* child : FFrame->FolderList()->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->height() > 0)
                parts.push_back(inFrame(child));
        parts.push_back(inFrame(FFrame->ltBin()));
        parts.push_back(inFrame(FFrame->ltNavigation()));
        if (!alone)
            parts.push_back(inFrame(FFrame->SpaceChart()));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            QVERIFY(FFrame->rect().contains(parts[i]));
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                QVERIFY2(!parts[i].intersects(parts[j]),
                         qPrintable(QStringLiteral("parts %1 and %2: %3,%4 %5x%6 / %7,%8 %9x%10")
                                        .arg(i)
                                        .arg(j)
                                        .arg(parts[i].x())
                                        .arg(parts[i].y())
                                        .arg(parts[i].width())
                                        .arg(parts[i].height())
                                        .arg(parts[j].x())
                                        .arg(parts[j].y())
                                        .arg(parts[j].width())
                                        .arg(parts[j].height())));
        }
        QVERIFY(FFrame->FolderList()->height() >= TFolderListBox::kRowHeight);
        // The path bar's button and the root crumb do not overlap either.
        const QRect root = FFrame->lbRootPath()->geometry();
        QVERIFY(!root.intersects(FFrame->btnLargestFiles()->geometry()));
    }

    // F5 scans the folder on show again: its total and every ancestor's equal a fresh scan's,
    // items collected in it come back, the entry's scanner is handed on; the menu offers the same.
    void refreshUpdatesTheFolderAndItsAncestors()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/tree";
        QVERIFY(MakeFile(root + "/a/b/grows.bin", 10'000));
        QVERIFY(MakeFile(root + "/a/b/goes.bin", 20'000));
        QVERIFY(MakeFile(root + "/a/b/gone/f", 5'000));
        QVERIFY(MakeFile(root + "/a/stays.bin", 7'000));
        QVERIFY(MakeFile(root + "/other/f", 3'000));
        auto scanner = ScanOf(root);
        QVERIFY(scanner);
        Show(scanner, root);
        const std::string b = (root + "/a/b").toStdString();
        FFrame->ShowFolder(b);
        FFrame->CollectRow(0);
        QCOMPARE(FFrame->Model().Collected().size(), std::size_t(1));
        FFrame->ShowFolder((root + "/other").toStdString());
        FFrame->CollectRow(0);
        FFrame->ShowFolder(b);

        QVERIFY(MakeFile(root + "/a/b/grows.bin", 50'000));
        QVERIFY(QFile::remove(root + "/a/b/goes.bin"));
        QVERIFY(QDir(root + "/a/b/gone").removeRecursively());
        QVERIFY(MakeFile(root + "/a/b/new/f", 4'000));
        QVERIFY(MakeFile(root + "/a/changed-outside.bin", 1'000)); // outside the folder: not seen

        std::vector<TScanItemInfo> handedOn;
        auto subscription = TMessageManager::DefaultManager().Subscribe<TScanRefreshedMessage>(
            [&](const TScanRefreshedMessage& aMessage) { handedOn.push_back(aMessage.Value()); });
        QTest::keyClick(FFrame->FolderList(), Qt::Key_F5);
        QVERIFY(FFrame->Refreshing());
        QTRY_VERIFY(!FFrame->Refreshing());

        QVERIFY(QFile::remove(root + "/a/changed-outside.bin"));
        const auto fresh = ScanOf(root);
        QVERIFY(fresh);
        for (const char* folder : {"", "/a", "/a/b", "/a/b/new", "/other"}) {
            const std::string key = (root + folder).toStdString();
            QCOMPARE(FFrame->Model().FolderSize(key), fresh->FolderSize(key));
        }
        QVERIFY(!FFrame->Model().FolderSize((root + "/a/b/gone").toStdString()));
        QCOMPARE(FFrame->CurrentPath(), b);
        QCOMPARE(FFrame->Model().Collected().size(), std::size_t(1)); // the one outside stays
        QCOMPARE(handedOn.size(), std::size_t(1));
        QCOMPARE(handedOn[0].Path, root.toStdString());
        QVERIFY(handedOn[0].Scanner != scanner);
        QCOMPARE(handedOn[0].Scanner->FolderSize(b), fresh->FolderSize(b));

        // The folder's own menu offers its file types, ages and treemap, the two switches of the
        // rows (where a small window has no room for their buttons), and the refresh with its key.
        FFrame->SliceContextMenu(-1, QPoint(10, 10));
        const auto actions = FFrame->ItemMenu()->actions();
        QCOMPARE(actions.size(), 8); // the three views, a separator, the switches, a separator, the refresh
        QCOMPARE(actions[0]->text(), QStringLiteral("File types"));
        QCOMPARE(actions[1]->text(), QStringLiteral("File ages"));
        QCOMPARE(actions[2]->text(), QStringLiteral("Treemap"));
        QVERIFY(actions[2]->isCheckable() && !actions[2]->isChecked());
        QCOMPARE(actions[4]->text(), QStringLiteral("File counts"));
        QVERIFY(actions[4]->isCheckable() && !actions[4]->isChecked());
        QCOMPARE(actions[5]->text(), QStringLiteral("Size on disk"));
        QCOMPARE(actions[7]->text(), QStringLiteral("Rescan this folder"));
        QCOMPARE(actions[7]->shortcut(), QKeySequence(Qt::Key_F5));
        actions[4]->trigger();
        QVERIFY(FFrame->btnFileCounts()->isChecked());
        FFrame->SetFileCounts(false);
        FFrame->ItemMenu()->hide();
    }

    // With an earlier scan of the folder in the history, the screen compares with it by default:
    // rows and header show the change, gone folders are listed with their old size, the chart can
    // show growth, drilling down keeps the comparison, and "No comparison" turns it off.
    void comparisonWithTheLatestEarlierScan()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/tree";
        QVERIFY(MakeFile(root + "/grows/f", 100'000));
        QVERIFY(MakeFile(root + "/grows/inner/f", 10'000));
        QVERIFY(MakeFile(root + "/shrinks/f", 300'000));
        QVERIFY(MakeFile(root + "/goes/f", 50'000));
        QVERIFY(MakeFile(root + "/same/f", 20'000));
        auto before = ScanOf(root);
        QVERIFY(before);
        std::string error;
        const std::int64_t dayAgo = TScanHistory::NowUtcSeconds() - 86'400;
        QVERIFY2(AppScanHistory()->Save(*before, dayAgo, error), error.c_str());

        QVERIFY(MakeFile(root + "/grows/f", 400'000));
        QVERIFY(MakeFile(root + "/shrinks/f", 100'000));
        QVERIFY(QDir(root + "/goes").removeRecursively());
        QVERIFY(MakeFile(root + "/arrives/f", 70'000));
        auto now = ScanOf(root);
        QVERIFY(now);
        Show(now, root);
        QVERIFY(FFrame->Comparing());
        QCOMPARE(FFrame->cbCompare()->count(), 2);
        QCOMPARE(FFrame->cbCompare()->itemText(1), QStringLiteral("No comparison"));
        QVERIFY(FFrame->cbCompare()->isVisible());

        const auto rowNamed = [&](const QString& aName) -> const TFolderListBoxItem* {
            for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
                if (FFrame->FolderList()->Item(i).Text == aName)
                    return &FFrame->FolderList()->Item(i);
            return nullptr;
        };
        QCOMPARE(rowNamed("grows")->Change, QString::fromStdString(FormatSignedSize(300'000)));
        QCOMPARE(rowNamed("shrinks")->Change, QString::fromStdString(FormatSignedSize(-200'000)));
        QCOMPARE(rowNamed("arrives")->Change, QStringLiteral("new"));
        QCOMPARE(rowNamed("same")->Change, QString());
        QVERIFY(rowNamed("goes")->Gone);
        QCOMPARE(rowNamed("goes")->Change, QStringLiteral("gone"));
        QCOMPARE(rowNamed("goes")->FSpaceUsed, 50'000);
        QVERIFY(FFrame->txtChange()->text().startsWith(QString::fromStdString(FormatSignedSize(120'000))));
        // A gone row is shown, not opened.
        const std::string rootKey = root.toStdString();
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            if (FFrame->FolderList()->Item(i).Gone)
                FFrame->FolderItemClick(i);
        QCOMPARE(FFrame->CurrentPath(), rootKey);

        // By growth: the slices are what grew, biggest growth first; the rows also list what shrank.
        QTest::mouseClick(FFrame->btnGrowth(), Qt::LeftButton);
        QVERIFY(FFrame->Model().ByGrowth());
        const auto& level = FFrame->Model().CurrentLevel();
        QCOMPARE(level.size(), std::size_t(2));
        QCOMPARE(level[0], (TResultEntry{rootKey + "/grows", 300'000}));
        QCOMPARE(level[1], (TResultEntry{rootKey + "/arrives", 70'000}));
        QVERIFY(rowNamed("shrinks"));
        QVERIFY(!rowNamed("same"));
        QCOMPARE(rowNamed("grows")->FSpaceUsed, 410'000); // the row still gives the size

        // Drilling down keeps the comparison and the growth chart.
        FFrame->SpaceChartClickSeries(0);
        QCOMPARE(FFrame->CurrentPath(), rootKey + "/grows");
        QVERIFY(FFrame->Comparing());
        QVERIFY(FFrame->Model().ByGrowth());
        QVERIFY(FFrame->txtChange()->isVisible());

        // No comparison: no changes, no growth.
        FFrame->cbCompare()->setCurrentIndex(1);
        QVERIFY(!FFrame->Comparing());
        QVERIFY(!FFrame->btnGrowth()->isEnabled());
        QVERIFY(!FFrame->Model().ByGrowth());
        QVERIFY(!FFrame->txtChange()->isVisible());
        FFrame->ShowFolder(rootKey);
        QVERIFY(!rowNamed("goes"));
        QCOMPARE(rowNamed("grows")->Change, QString());

        // A scan with no earlier one of its folder offers no choice.
        Show(ScanOf(temp.path()), temp.path());
        QVERIFY(!FFrame->Comparing());
        QVERIFY(!FFrame->cbCompare()->isVisible());
        std::string cleared;
        QVERIFY(AppScanHistory()->Clear(cleared));
    }

    // A change on the disk found deep down is said on every folder above it on screen, in the
    // header and on the rows, and no "no change since" stands beside it, until F5 takes it in.
    void aChangeDeepDownIsSaidOnItsAncestorsUntilF5()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/tree";
        QVERIFY(MakeFile(root + "/Photos/2019/a", 10'000));
        QVERIFY(MakeFile(root + "/Photos/2020/b", 20'000));
        QVERIFY(MakeFile(root + "/Docs/c", 5'000));
        QVERIFY(MakeFile(root + "/Photos 2/d", 5'000)); // its key sorts between Photos and Photos/2019
        auto before = ScanOf(root);
        QVERIFY(before);
        std::string error;
        QVERIFY2(AppScanHistory()->Save(*before, TScanHistory::NowUtcSeconds() - 86'400, error), error.c_str());
        auto now = ScanOf(root);
        QVERIFY(now);
        Show(now, root);
        QVERIFY(FFrame->Comparing());
        const std::string rootKey = root.toStdString();
        const QString noChange = Tr("no change since %1").section(QLatin1Char('%'), 0, 0);
        QVERIFY(FFrame->txtChange()->text().startsWith(noChange));
        QVERIFY(!FFrame->txtChanged()->isVisible());

        // 50 kB arrive behind the program's back; it sees them when it opens the folder.
        QVERIFY(MakeFile(root + "/Photos/2019/new", 50'000));
        FFrame->ShowFolder(rootKey + "/Photos/2019");
        QVERIFY(FFrame->txtChanged()->isVisible());
        QCOMPARE(FFrame->txtChanged()->text(), Tr("Changed since the scan"));
        QVERIFY(!FFrame->txtChange()->isVisible());
        QVERIFY(MakeFile(root + "/Photos 2/e", 1'000));
        FFrame->ShowFolder(rootKey + "/Photos 2");
        QVERIFY(FFrame->txtChanged()->isVisible());

        const auto rowNamed = [&](const QString& aName) -> const TFolderListBoxItem* {
            for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
                if (FFrame->FolderList()->Item(i).Text == aName)
                    return &FFrame->FolderList()->Item(i);
            return nullptr;
        };
        // The header's tool tip names the first folder below seen changed, by key.
        for (const auto& [folder, row, rowText, named] :
             {std::tuple{rootKey + "/Photos", QStringLiteral("2019"), Tr("changed"), QStringLiteral("/Photos/2019")},
              std::tuple{rootKey, QStringLiteral("Photos"), Tr("changed below"), QStringLiteral("/Photos 2")}}) {
            FFrame->ShowFolder(folder);
            QVERIFY(FFrame->txtChanged()->isVisible());
            QCOMPARE(FFrame->txtChanged()->text(), Tr("Changed below since the scan"));
            QVERIFY(FFrame->txtChanged()->toolTip().endsWith(named));
            QVERIFY2(!FFrame->txtChange()->isVisible(), qPrintable(FFrame->txtChange()->text()));
            QVERIFY(rowNamed(row));
            QCOMPARE(rowNamed(row)->Change, rowText);
            QCOMPARE(rowNamed("Docs") ? rowNamed("Docs")->Change : QString(), QString());
        }

        // F5 on Photos takes its change in: said by the comparison now, no longer as a mark; what
        // was seen in "Photos 2", which F5 did not scan again, is still said.
        FFrame->ShowFolder(rootKey + "/Photos");
        FFrame->RefreshFolder();
        QTRY_VERIFY(!FFrame->Refreshing());
        QVERIFY(!FFrame->txtChanged()->isVisible());
        FFrame->ShowFolder(rootKey);
        QCOMPARE(rowNamed("Photos")->Change, QString::fromStdString(FormatSignedSize(50'000)));
        QCOMPARE(rowNamed("Photos 2")->Change, Tr("changed"));
        QVERIFY(FFrame->txtChanged()->isVisible());
        QVERIFY(FFrame->txtChange()->text().startsWith(QString::fromStdString(FormatSignedSize(50'000))));
        FFrame->RefreshFolder();
        QTRY_VERIFY(!FFrame->Refreshing());
        QVERIFY(!FFrame->txtChanged()->isVisible());

        // A saved scan whose file does not say its rules is compared with nothing, and says so.
        TScanItemInfo unknown = EntryOf(now, root, temp.path() + "/saved.json");
        unknown.RulesUnknown = true;
        Show(unknown);
        QVERIFY(!FFrame->Comparing());
        QVERIFY2(FFrame->txtItems()->text().endsWith(Tr("rules unknown")), qPrintable(FFrame->txtItems()->text()));
    }

    // A saved scan of a tree that is not on this machine: its folders and files come from the
    // scan itself; nothing can be deleted, refreshed or opened.
    void aScanOfATreeNotHereIsShownFromTheScanAlone()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/server";
        QVERIFY(MakeFile(root + "/srv/www/site.tar", 500'000));
        QVERIFY(MakeFile(root + "/srv/db/data.bin", 300'000));
        QVERIFY(MakeFile(root + "/var/log/syslog", 100'000));
        QVERIFY(MakeFile(root + "/top.bin", 50'000));
        auto scanner = ScanOf(root);
        QVERIFY(scanner);
        QVERIFY(QDir(root).removeRecursively()); // the tree is elsewhere now

        TScanItemInfo item = EntryOf(scanner, root, temp.path() + "/server.json");
        Show(item);
        QVERIFY(FFrame->Elsewhere());
        QVERIFY(FFrame->Model().FolderListed());
        const auto rowNames = [&] {
            QStringList names;
            for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
                names << FFrame->FolderList()->Item(i).Text;
            return names;
        };
        QCOMPARE(rowNames(), (QStringList{"srv", "var", "top.bin"}));
        FFrame->FolderItemClick(0);
        QCOMPARE(FFrame->CurrentPath(), root.toStdString() + "/srv");
        QCOMPARE(rowNames(), (QStringList{"www", "db"}));

        // Collecting works (it sums), deleting and refreshing do not.
        FFrame->CollectRow(0);
        QVERIFY(!FFrame->btnDelete()->isEnabled());
        int deletions = 0;
        FFrame->DeleteStep = [&deletions](const TDeleteTotal&, const std::vector<TDeleteItem>&, QWidget*) {
            ++deletions;
            return TDeleteDialogResult::drClosed;
        };
        FFrame->btnDeleteClick();
        QCOMPARE(deletions, 0);
        FFrame->RefreshFolder();
        QVERIFY(!FFrame->Refreshing());

        // A saved scan whose tree is here is shown from its file too, whichever machine it says
        // it was made on: its figures are the file's (a row it lists as 3 bytes may hold gigabytes
        // here), and a host name proves little. Only a scan made here is acted on.
        QVERIFY(MakeFile(root + "/here/f", 1'000));
        item.Scanner = ScanOf(root);
        for (const std::string& machine :
             {std::string(), std::string("another-") + GetComputerName(), GetComputerName()}) {
            item.SavedOn = machine;
            FFrame->SetScanInfo(item);
            QVERIFY(FFrame->Elsewhere());
            QVERIFY(!FFrame->btnDelete()->isEnabled());
        }
        item.SavedFrom.clear();
        item.SavedOn.clear();
        FFrame->SetScanInfo(item);
        QVERIFY(!FFrame->Elsewhere());
    }
};

QUARVEL_UI_TEST_MAIN(TResultsListsTest)
#include "ResultsListsTest.moc"
