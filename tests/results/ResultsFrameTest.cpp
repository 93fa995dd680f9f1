// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen offscreen on a scanned temporary tree: drilling down by slice and row, the
// path bar, collecting by drag and drop, returning rows, the collected total, the hand-over to
// deletion and the way back to the drives screen.
#include "ui/results/ResultsFrame.h"
#include "app/UiTestMain.h"
#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "support/MessageRecorder.h"
#include "support/SparseFile.h"
#include "ui/app/MainForm.h"
#include "ui/app/WindowWidgets.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/FadeShade.h"
#include "ui/kit/SvgPicture.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <optional>

#include <unistd.h>

using testsupport::MakeFile;
using testsupport::TMessageRecorder;

namespace {

QStringList RowTexts(const TFolderListBox* aList)
{
    QStringList texts;
    for (int i = 0; i < aList->Count(); ++i)
        texts << aList->Item(i).Text;
    return texts;
}

QStringList SliceLabels(const QPieSeries* aSeries)
{
    QStringList labels;
    for (const QPieSlice* s : aSeries->slices())
        labels << s->label();
    return labels;
}

// The middle of a slice in the chart view's viewport.
QPoint SlicePoint(QChartView* aView, const QPieSlice* aSlice)
{
    const QRectF plot = aView->chart()->plotArea();
    const qreal radius = std::min(plot.width(), plot.height()) / 2 * aSlice->series()->pieSize();
    const qreal angle = (aSlice->startAngle() + aSlice->angleSpan() / 2) * M_PI / 180.0;
    const QPointF inChart = plot.center() + QPointF(std::sin(angle), -std::cos(angle)) * radius * 0.6;
    return aView->mapFromScene(aView->chart()->mapToScene(inChart));
}

} // namespace

class TResultsFrameTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<QWidget> FParent;
    TfrResultsFrame* FFrame = nullptr;

    std::string Path(const QString& aRelative) const { return (FRoot + "/" + aRelative).toStdString(); }

    TScanItemInfo Entry() const
    {
        TScanItemInfo item;
        item.Path = FRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = FScanner;
        return item;
    }

    // Scans aPath and shows the result in the frame; false when the scan did not finish.
    bool ShowScanOf(const QString& aPath)
    {
        auto scanner = TScanner::Create();
        scanner->Scan(aPath.toStdString(), 0);
        if (!scanner->Wait())
            return false;
        TScanItemInfo item;
        item.Path = aPath.toStdString();
        item.Scanner = scanner;
        FFrame->SetScanInfo(item);
        return true;
    }

    void ClickRow(TFolderListBox* aList, int aRow, QPoint aAt = {})
    {
        const QRect r = aList->RowRect(aRow);
        QTest::mouseClick(aList->viewport(), Qt::LeftButton, {}, aAt.isNull() ? r.center() : aAt);
    }

    void Collect(int aRow)
    {
        std::unique_ptr<QMimeData> data(FFrame->FolderList()->MimeDataFor(aRow));
        QVERIFY(FFrame->ltBinDragOver(data.get(), FFrame->FolderList()));
        FFrame->ltBinDragDrop(data.get(), FFrame->FolderList());
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + "/scan";
        // big 950 (x 600, y 300, a file of 50), mid 500, small 100, files directly in the root 500.
        QVERIFY(MakeFile(FRoot + "/big/x/f", 600'000));
        QVERIFY(MakeFile(FRoot + "/big/y/f", 300'000));
        QVERIFY(MakeFile(FRoot + "/big/file.bin", 50'000));
        QVERIFY(MakeFile(FRoot + "/mid/f", 500'000));
        QVERIFY(MakeFile(FRoot + "/small/f", 100'000));
        QVERIFY(MakeFile(FRoot + "/top.bin", 400'000));
        QVERIFY(MakeFile(FRoot + "/second.bin", 100'000));
        QVERIFY(MakeFile(FRoot +
                             "/big/x/a-rather-long-folder-name-one/another-long-folder-name-two/"
                             "third-folder-with-a-long-name/fourth-folder-name/deep.bin",
                         1000));
        FScanner = TScanner::Create();
        FScanner->Scan(FRoot.toStdString(), 0);
        QVERIFY(FScanner->Wait());
    }

    void init()
    {
        FParent = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(FParent.get());
        layout->setContentsMargins(0, 0, 0, 0);
        FFrame = new TfrResultsFrame(FParent.get());
        layout->addWidget(FFrame);
        FParent->resize(790, 488);
        FParent->show();
        QVERIFY(QTest::qWaitForWindowExposed(FParent.get()));
        FFrame->SetScanInfo(Entry());
    }

    void cleanup() { FParent.reset(); }

    void rootShowsChartRowsAndHeader()
    {
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
        QCOMPARE(SliceLabels(FFrame->PieSeries()), (QStringList{"big", "mid", "small", "Smaller objects..."}));
        QCOMPARE(RowTexts(FFrame->FolderList()), (QStringList{"big", "mid", "small", "top.bin", "second.bin"}));
        QCOMPARE(FFrame->FolderList()->height(), 5 * 27);
        // The slices and the rows share their colours; file rows are grey.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(FFrame->PieSeries()->slices()[i]->color().rgba(), FFrame->FolderList()->Item(i).FColor);
        QCOMPARE(FFrame->PieSeries()->slices()[3]->color().rgba(), kRemainderColor);
        QCOMPARE(FFrame->FolderList()->Item(3).FColor, kFileColor);
        // A folder scan's root: the folder's name and its scanned total.
        QCOMPARE(FFrame->txtDriveLabel()->property("fullText").toString(), QStringLiteral("scan"));
        QCOMPARE(FFrame->txtUsed()->text(), QString::fromStdString(FormatSize(2'050'000 + 1000)));
        QCOMPARE(FFrame->lbRootPath()->Text(), QStringLiteral("scan"));
        QVERIFY(FFrame->Crumbs().empty());

        QVERIFY(FFrame->ltDriveUsed()->isHidden());
        QVERIFY(FFrame->txtGapNote()->isHidden());
        QVERIFY(FFrame->txtLowerBound()->isHidden());

        // A whole-drive scan's root shows what the scan found (what the slices add up to) and,
        // below it, the drive's used space; here far more than was found, which a note explains.
        TDriveInfo drive{"Data (/mnt/data)", "fixed disk", FRoot.toStdString(),
                         1000'000'000,       400'000'000,  TDriveKind::dkFixed};
        TScanItemInfo item = Entry();
        item.DriveInfo = drive;
        FFrame->SetScanInfo(item);
        QCOMPARE(FFrame->txtDriveLabel()->property("fullText").toString(), QStringLiteral("Data (/mnt/data)"));
        QCOMPARE(FFrame->txtUsed()->text(), QString::fromStdString(FormatSize(2'051'000)));
        QCOMPARE(FFrame->PieSeries()->sum(), 2'051'000.0);
        QVERIFY(!FFrame->ltDriveUsed()->isHidden());
        QCOMPARE(FFrame->txtDriveUsed()->text(), QString::fromStdString(FormatSize(600'000'000)));
        QVERIFY(!FFrame->txtGapNote()->isHidden());
        QVERIFY(
            FFrame->txtGapNote()->text().startsWith(QStringLiteral("The scan found less than the drive has in use.")));
        QVERIFY(FFrame->txtLowerBound()->isHidden());
        QCOMPARE(FFrame->txtFree()->text(), QString::fromStdString(FormatSize(400'000'000)));
        QCOMPARE(FFrame->txtTotal()->text(), QString::fromStdString(FormatSize(1000'000'000)));
        QCOMPARE(FFrame->lbRootPath()->Text(), QStringLiteral("Data (/mnt/data)"));
        // The note takes room from the rows, which scroll, not from the free and total lines.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QWidget* totalLine = FFrame->txtTotal()->parentWidget();
        QVERIFY(totalLine->geometry().bottom() < totalLine->parentWidget()->height());
        QVERIFY(FFrame->FolderList()->geometry().bottom() <
                FFrame->findChild<QWidget*>(QStringLiteral("HorzLine"))->geometry().top());
        QVERIFY(FFrame->FolderList()->height() > 0);
        // Below the root, the folder's own name and total, nothing more.
        FFrame->ShowFolder(Path("mid"));
        QCOMPARE(FFrame->txtDriveLabel()->property("fullText").toString(), QStringLiteral("mid"));
        QCOMPARE(FFrame->txtUsed()->text(), QString::fromStdString(FormatSize(500'000)));
        QVERIFY(FFrame->ltDriveUsed()->isHidden());
        QVERIFY(FFrame->txtGapNote()->isHidden());

        // Figures that agree within a few percent need no word.
        item.DriveInfo->UsedSpace = 2'100'000;
        FFrame->SetScanInfo(item);
        QCOMPARE(FFrame->txtDriveUsed()->text(), QString::fromStdString(FormatSize(2'100'000)));
        QVERIFY(FFrame->txtGapNote()->isHidden());
        QCOMPARE(FFrame->FolderList()->height(), 5 * 27);
    }

    // Folders that could not be read make every total a lower bound, and the header says so.
    void unreadableFoldersMakeTheTotalsLowerBounds()
    {
        QTemporaryDir temp;
        QVERIFY(QFile::setPermissions(temp.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther));
        QVERIFY(MakeFile(temp.path() + "/open/f", 5000));
        QVERIFY(MakeFile(temp.path() + "/closed/f", 5000));
        QVERIFY(QFile::setPermissions(temp.path() + "/closed", {}));
        const auto reopen = qScopeGuard([&temp] {
            QFile::setPermissions(temp.path() + "/closed",
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        // As root every folder can be read: scan as nobody (still in group root, hence the
        // group's bits above).
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::seteuid(65534) == 0);
        const bool scanned = ShowScanOf(temp.path());
        if (root)
            QVERIFY(::seteuid(0) == 0);
        QVERIFY(scanned);
        QVERIFY(!FFrame->txtLowerBound()->isHidden());
        QCOMPARE(FFrame->txtLowerBound()->text(),
                 QStringLiteral("1 folder could not be read: the sizes shown are lower bounds"));
        QCOMPARE(FFrame->txtUsed()->text(), QString::fromStdString(FormatSize(5000)));
        // Only where something below could not be read are the sizes lower bounds.
        FFrame->ShowFolder(temp.path().toStdString() + "/open");
        QVERIFY(FFrame->txtLowerBound()->isHidden());
        FFrame->ShowFolder(temp.path().toStdString() + "/closed");
        QVERIFY(!FFrame->txtLowerBound()->isHidden());
        QCOMPARE(FFrame->txtLowerBound()->text(),
                 QStringLiteral("1 folder could not be read: the sizes shown are lower bounds"));
    }

    void sliceAndRowClicksDrillDown()
    {
        // A click on the first slice opens that folder.
        QPieSlice* big = FFrame->PieSeries()->slices()[0];
        QTest::mouseClick(FFrame->SpaceChart()->viewport(), Qt::LeftButton, {}, SlicePoint(FFrame->SpaceChart(), big));
        QCOMPARE(FFrame->CurrentPath(), Path("big"));
        QCOMPARE(RowTexts(FFrame->FolderList()), (QStringList{"x", "y", "file.bin"}));

        // A click on a folder row opens it; a click on a file row does nothing.
        ClickRow(FFrame->FolderList(), 2);
        QCOMPARE(FFrame->CurrentPath(), Path("big"));
        ClickRow(FFrame->FolderList(), 1);
        QCOMPARE(FFrame->CurrentPath(), Path("big/y"));
    }

    // The remainder leads to the rest of the folder: every item the grey slice counts (here the
    // two files of the root, which have rows too), so never an empty list; a slice out of range
    // does nothing; Backspace goes back to the chart before it goes up.
    void remainderOpensTheRestOfTheFolder()
    {
        FFrame->SpaceChartClickSeries(42);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
        FFrame->SpaceChartClickSeries(static_cast<int>(FFrame->Model().CurrentLevel().size()) - 1);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvRest);
        QVERIFY(FFrame->ListPanel()->isVisible());
        QVERIFY(!FFrame->SpaceChart()->isVisible());
        QCOMPARE(RowTexts(FFrame->ListPanel()->List()), (QStringList{"top.bin", "second.bin"}));
        QVERIFY(!FFrame->ListPanel()->txtEmpty()->isVisible());
        QTest::keyClick(FFrame->ListPanel()->List(), Qt::Key_Backspace);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
        QVERIFY(FFrame->SpaceChart()->isVisible());
    }

    void crumbsNavigateAndKeepTheEndInView()
    {
        FFrame->ShowFolder(Path("big/x/"));
        auto crumbs = FFrame->Crumbs();
        QCOMPARE(crumbs.size(), std::size_t(2));
        QCOMPARE(crumbs[0]->Text(), QStringLiteral("big"));
        QCOMPARE(crumbs[1]->Text(), QStringLiteral("x"));
        // A short chain starts right under the root crumb's point.
        QCOMPARE(crumbs[0]->x(), FFrame->lbRootPath()->geometry().right() + 1 - TCrumbCallout::kPointDepth);

        QTest::mouseClick(crumbs[0], Qt::LeftButton);
        QCOMPARE(FFrame->CurrentPath(), Path("big"));
        QCOMPARE(FFrame->Crumbs().size(), std::size_t(1));
        QTest::mouseClick(FFrame->lbRootPath(), Qt::LeftButton);
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
        QVERIFY(FFrame->Crumbs().empty());

        // A chain too long for the bar keeps its last crumb at the bar's end, at every width.
        FFrame->ShowFolder(Path("big/x/a-rather-long-folder-name-one/another-long-folder-name-two/"
                                "third-folder-with-a-long-name/fourth-folder-name"));
        for (int width : {790, 1000, 640, 900}) {
            FParent->resize(width, 488);
            QCoreApplication::processEvents();
            crumbs = FFrame->Crumbs();
            QCOMPARE(crumbs.size(), std::size_t(6));
            // The bar ends at the search field, which lies before "Largest files".
            QCOMPARE(crumbs.back()->geometry().right() + 1, FFrame->edSearch()->x() - 8);
            QCOMPARE(FFrame->edSearch()->geometry().right() + 1, FFrame->btnLargestFiles()->x() - 8);
            QVERIFY(crumbs.front()->x() < FFrame->lbRootPath()->geometry().right());
            // The root crumb and the button stay on top of the slid chain.
            QVERIFY(QApplication::widgetAt(FFrame->lbRootPath()->mapToGlobal(QPoint(20, 10))) == FFrame->lbRootPath());
        }
    }

    void backspaceAndBackButtonGoUp()
    {
        FFrame->ShowFolder(Path("big/x"));
        QTest::keyClick(FFrame->FolderList()->viewport(), Qt::Key_Backspace);
        QCOMPARE(FFrame->CurrentPath(), Path("big"));
        QTest::mouseClick(FFrame->SpaceChart()->viewport(), Qt::BackButton, {}, QPoint(5, 5));
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
        QTest::keyClick(FFrame, Qt::Key_Backspace); // at the root: stays
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
    }

    void droppedRowsAreCollectedAndOutsideDropsRefused()
    {
        // Files dragged in from another program: refused at once, and a drop changes nothing.
        QMimeData outside;
        outside.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("mid")))});
        const QPoint at = FFrame->ltBin()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &outside, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FFrame->ltBin(), &enter);
        QVERIFY(!enter.isAccepted());
        // A row's own data, but not from this screen's list (another window, a synthetic drop).
        std::unique_ptr<QMimeData> forged(FFrame->FolderList()->MimeDataFor(1));
        QDropEvent drop(at, Qt::CopyAction, forged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FFrame->ltBin(), &drop);
        QVERIFY(FFrame->Model().Collected().empty());
        QCOMPARE(FFrame->ltBin()->height(), 85);

        // A folder row dropped: its slice and row leave at once, and it is in no slice: the
        // remainder is what its list shows, the files directly in the root.
        Collect(1); // mid
        QCOMPARE(SliceLabels(FFrame->PieSeries()), (QStringList{"big", "small", "Smaller objects..."}));
        QCOMPARE(FFrame->PieSeries()->slices().back()->value(), qreal(400'000 + 100'000));
        QCOMPARE(RowTexts(FFrame->FolderList()), (QStringList{"big", "small", "top.bin", "second.bin"}));
        QCOMPARE(RowTexts(FFrame->CollectedListBox()), (QStringList{"mid"}));
        QVERIFY(FFrame->CollectedListBox()->Item(0).IsChecked);
        QCOMPARE(FFrame->ltBin()->height(), 116);
        QVERIFY(FFrame->btnDelete()->isVisible());
        QVERIFY(FFrame->imgDropArrowActive()->isVisible());
        QVERIFY(!FFrame->imgDropArrow()->isVisible());
        QVERIFY(FFrame->txtDropHere()->text().contains(QString::fromStdString(FormatSize(500'000)).toHtmlEscaped()));
        QVERIFY(FFrame->txtDropHere()->text().contains(QStringLiteral("selected")));

        // Sorted biggest first; the area grows to four rows and then scrolls.
        Collect(3); // second.bin (100 000)
        Collect(0); // big
        QCOMPARE(RowTexts(FFrame->CollectedListBox()), (QStringList{"big", "mid", "second.bin"}));
        QCOMPARE(FFrame->ltBin()->height(), 168);
        Collect(0); // small
        Collect(0); // top.bin
        QCOMPARE(FFrame->CollectedListBox()->Count(), 5);
        QCOMPARE(FFrame->ltBin()->height(), 194);
        QVERIFY(FFrame->PieSeries()->slices().isEmpty()); // no grey disc over nothing
        QCOMPARE(FFrame->FolderList()->Count(), 0);

        // A collected row cannot be dragged again: it is neither in the list nor in the chart.
        FFrame->SpaceChartClickSeries(0);
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
    }

    void realDragStartMutesTheChartUntilItEnds()
    {
        std::vector<bool> chartTookInputDuringDrag;
        FFrame->RunDrag = [this, &chartTookInputDuringDrag](QDrag&) {
            chartTookInputDuringDrag.push_back(!FFrame->SpaceChart()->testAttribute(Qt::WA_TransparentForMouseEvents));
        };
        const auto dragFirstRow = [this] {
            TFolderListBox* list = FFrame->FolderList();
            const QPoint start = list->RowRect(0).center();
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
            for (int step = 1; step <= 3; ++step) {
                QMouseEvent move(QEvent::MouseMove, start + QPoint(0, 12 * step),
                                 list->viewport()->mapToGlobal(start + QPoint(0, 12 * step)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(list->viewport(), &move);
            }
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, start + QPoint(0, 36));
        };
        dragFirstRow();
        QCOMPARE(chartTookInputDuringDrag, (std::vector<bool>{false}));
        QVERIFY(!FFrame->SpaceChart()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString()); // the drag was no click

        // A drop on the bin, within the drag, collects the row and gives the chart its input back.
        bool inputBackAtDrop = false;
        FFrame->RunDrag = [this, &inputBackAtDrop](QDrag& aDrag) {
            FFrame->ltBinDragDrop(aDrag.mimeData(), FFrame->FolderList());
            inputBackAtDrop = !FFrame->SpaceChart()->testAttribute(Qt::WA_TransparentForMouseEvents);
        };
        dragFirstRow();
        QVERIFY(inputBackAtDrop);
        QCOMPARE(FFrame->CollectedListBox()->Count(), 1);
    }

    void clickingTheCircleReturnsARow()
    {
        Collect(1); // mid
        Collect(0); // big
        TFolderListBox* bin = FFrame->CollectedListBox();
        QCOMPARE(RowTexts(bin), (QStringList{"big", "mid"}));
        // A click beside the circle does nothing.
        ClickRow(bin, 1, bin->RowRect(1).center());
        QCOMPARE(bin->Count(), 2);
        // On the circle of "mid": back in the chart and the list, in its place.
        ClickRow(bin, 1, bin->CircleRect(1).center());
        QCOMPARE(RowTexts(bin), (QStringList{"big"}));
        QCOMPARE(RowTexts(FFrame->FolderList()), (QStringList{"mid", "small", "top.bin", "second.bin"}));
        QCOMPARE(FFrame->ltBin()->height(), 116);

        // A row returned while another folder is on show appears when its own folder is shown.
        FFrame->ShowFolder(Path("small"));
        ClickRow(bin, 0, bin->CircleRect(0).center());
        QVERIFY(FFrame->Model().Collected().empty());
        QCOMPARE(FFrame->ltBin()->height(), 85);
        QVERIFY(!FFrame->btnDelete()->isVisible());
        QVERIFY(!RowTexts(FFrame->FolderList()).contains("big"));
        QTest::mouseClick(FFrame->lbRootPath(), Qt::LeftButton);
        QCOMPARE(RowTexts(FFrame->FolderList()).front(), QStringLiteral("big"));
    }

    void collectedTotalCountsAFileInACollectedFolderOnce()
    {
        FFrame->ShowFolder(Path("big"));
        Collect(2); // big/file.bin, 50 000
        QVERIFY(FFrame->txtDropHere()->text().contains(QString::fromStdString(FormatSize(50'000)).toHtmlEscaped()));
        QTest::mouseClick(FFrame->lbRootPath(), Qt::LeftButton);
        Collect(0); // big, 950 000 plus the deep file
        QCOMPARE(FFrame->CollectedListBox()->Count(), 2);
        const QString total = QString::fromStdString(FormatSize(951'000)).toHtmlEscaped();
        QVERIFY2(FFrame->txtDropHere()->text().contains(total), qPrintable(FFrame->txtDropHere()->text()));
    }

    void deleteHandsOverAndRescansOnlyOnRescan()
    {
        Collect(1); // mid
        Collect(3); // second.bin
        TMessageRecorder<TRescanMessage> rescans;
        std::vector<std::string> handed;
        std::vector<bool> handedKinds;
        std::int64_t handedTotal = 0;
        double fadeDuring = 0;
        TDeleteDialogResult answer = TDeleteDialogResult::drClosed;
        FFrame->DeleteStep = [&](const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems, QWidget*) {
            handed.clear();
            handedKinds.clear();
            for (const TDeleteItem& item : aItems) {
                handed.push_back(item.Path);
                handedKinds.push_back(item.IsFolder);
            }
            handedTotal = aTotal.Size;
            fadeDuring = FFrame->rcFade()->Opacity();
            return answer;
        };
        QTest::mouseClick(FFrame->btnDelete(), Qt::LeftButton);
        QCOMPARE(handed, (std::vector<std::string>{Path("mid"), Path("second.bin")}));
        QCOMPARE(handedKinds, (std::vector<bool>{true, false})); // each item's kind as it was collected
        QCOMPARE(handedTotal, std::int64_t(600'000));
        QCOMPARE(fadeDuring, 0.9);
        QCOMPARE(FFrame->rcFade()->Opacity(), 0.0);
        QVERIFY(rescans.Values.empty()); // closed: everything stays
        QCOMPARE(FFrame->CollectedListBox()->Count(), 2);

        answer = TDeleteDialogResult::drRescan;
        FFrame->btnDeleteClick();
        QCOMPARE(rescans.Values.size(), std::size_t(1));
        QCOMPARE(rescans.Values[0].Path, FRoot.toStdString());
        QCOMPARE(rescans.Values[0].Scanner, FScanner);
        QCOMPARE(FFrame->rcFade()->Opacity(), 0.0);

        // A failing dialog still lifts the fade.
        FFrame->DeleteStep = [](const TDeleteTotal&, const std::vector<TDeleteItem>&, QWidget*) -> TDeleteDialogResult {
            throw std::runtime_error("x");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, FFrame->btnDeleteClick());
        QCOMPARE(FFrame->rcFade()->Opacity(), 0.0);
    }

    void aRescanReopensAtTheFolderOrItsNearestCountedAncestor()
    {
        FFrame->DeleteStep = [](const TDeleteTotal&, const std::vector<TDeleteItem>&, QWidget*) {
            return TDeleteDialogResult::drRescan;
        };
        TMessageRecorder<TRescanMessage> rescans;
        FFrame->ShowFolder(Path("big/x"));
        Collect(0);
        FFrame->btnDeleteClick();
        QCOMPARE(rescans.Values.size(), std::size_t(1));
        // The rescan's results: back in big/x, with nothing collected.
        FFrame->ReturnAfterRescan(Entry());
        QCOMPARE(FFrame->CurrentPath(), Path("big/x"));
        QCOMPARE(FFrame->CollectedListBox()->Count(), 0);

        // Gone in the new scan: its nearest ancestor the scan counted.
        const QString copy = FTemp.path() + "/copy";
        QVERIFY(QDir().mkpath(copy + "/a/b"));
        QVERIFY(MakeFile(copy + "/a/b/f", 1000));
        QVERIFY(MakeFile(copy + "/a/g", 2000));
        QVERIFY(ShowScanOf(copy));
        FFrame->ShowFolder((copy + "/a/b").toStdString());
        Collect(0);
        FFrame->btnDeleteClick();
        QVERIFY(QDir(copy + "/a/b").removeRecursively());
        auto scanner = TScanner::Create();
        scanner->Scan(copy.toStdString(), 0);
        QVERIFY(scanner->Wait());
        TScanItemInfo item;
        item.Path = copy.toStdString();
        item.Scanner = scanner;
        FFrame->ReturnAfterRescan(item);
        QCOMPARE(FFrame->CurrentPath(), (copy + "/a").toStdString());

        // Shown by "View" instead: the root, as always.
        FFrame->ShowFolder((copy + "/a").toStdString());
        FFrame->btnDeleteClick();
        FFrame->SetScanInfo(item);
        QCOMPARE(FFrame->CurrentPath(), copy.toStdString());
        FFrame->ReturnAfterRescan(item); // nothing pending any more
        QCOMPARE(FFrame->CurrentPath(), copy.toStdString());
    }

    void newScanEntryEmptiesTheCollectedList()
    {
        Collect(0);
        FFrame->ShowFolder(Path("mid"));
        FFrame->SetScanInfo(Entry());
        QVERIFY(FFrame->Model().Collected().empty());
        QCOMPARE(FFrame->CollectedListBox()->Count(), 0);
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
        QCOMPARE(RowTexts(FFrame->FolderList()).front(), QStringLiteral("big"));
    }

    void folderDeletedAfterTheScanShowsEmpty()
    {
        QTemporaryDir temp;
        QVERIFY(MakeFile(temp.path() + "/gone/a/f", 5000));
        QVERIFY(MakeFile(temp.path() + "/gone/f", 5000));
        QVERIFY(MakeFile(temp.path() + "/kept/f", 1000));
        QVERIFY(ShowScanOf(temp.path()));
        QVERIFY(QDir(temp.path() + "/gone").removeRecursively());
        FFrame->ShowFolder(temp.path().toStdString() + "/gone");
        QCOMPARE(FFrame->PieSeries()->count(), 0);
        QCOMPARE(FFrame->FolderList()->Count(), 0);
        QCOMPARE(FFrame->txtUsed()->text(), QString());
        QCOMPARE(FFrame->Crumbs().size(), std::size_t(1));
    }

    void fiveFileRowsAndShortChartLabels()
    {
        QTemporaryDir temp;
        for (int i = 0; i < 7; ++i)
            QVERIFY(MakeFile(temp.path() + QStringLiteral("/file%1").arg(i), 1000 + i));
        const QString longName = QStringLiteral("abcdefghijklmnopqrstuvwxy"); // 25 characters
        QVERIFY(MakeFile(temp.path() + "/" + longName + "/f", 9000));
        QVERIFY(ShowScanOf(temp.path()));
        QCOMPARE(FFrame->Model().Files().size(), std::size_t(7));
        QCOMPARE(RowTexts(FFrame->FolderList()),
                 (QStringList{longName, "file6", "file5", "file4", "file3", "file2", "Smaller objects..."}));
        QCOMPARE(FFrame->PieSeries()->slices()[0]->label(), QStringLiteral("abcdefghijklmnopqrstu..."));
    }

    void contextMenuOffersTheShellHandOffs()
    {
        std::vector<std::string> opened;
        std::vector<std::string> shown;
        FFrame->OpenPath = [&](const std::string& aPath) { opened.push_back(aPath); };
        FFrame->ShowInFileManager = [&](const std::string& aPath) { shown.push_back(aPath); };
        TFolderListBox* list = FFrame->FolderList();
        QContextMenuEvent event(QContextMenuEvent::Mouse, list->RowRect(3).center(),
                                list->viewport()->mapToGlobal(list->RowRect(3).center()));
        QApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = FFrame->ItemMenu();
        QVERIFY(menu->isVisible());
        const auto actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0]->text(), QStringLiteral("Collect"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Open"));
        QCOMPARE(actions[2]->text(), QStringLiteral("Show in file manager"));
        QCOMPARE(actions[3]->text(), QStringLiteral("Copy path"));
        QVERIFY(actions[4]->isSeparator());
        QCOMPARE(actions[5]->text(), QStringLiteral("Rescan this folder")); // the folder on show
        actions[1]->trigger();
        actions[2]->trigger();
        actions[3]->trigger();
        menu->hide();
        QCOMPARE(opened, (std::vector<std::string>{Path("top.bin")}));
        QCOMPARE(shown, (std::vector<std::string>{Path("top.bin")}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Path("top.bin")));
        // Long names are cut in the row and given whole as the tool tip.
        QCOMPARE(list->Item(3).ToolTip, QString::fromStdString(Path("top.bin")));
    }

    void keyboardAndMenusCollectAndReturn()
    {
        TFolderListBox* list = FFrame->FolderList();
        TFolderListBox* bin = FFrame->CollectedListBox();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->CurrentRow(), 0);
        QCOMPARE(list->accessibleName(), QStringLiteral("Folders and files"));
        QCOMPARE(list->accessibleDescription(), QStringLiteral("big, ") + list->Item(0).Detail);
        // Each row is a list item of its own, read as "name, size", checked while collected.
        QAccessibleInterface* listAccessible = QAccessible::queryAccessibleInterface(list);
        QVERIFY(listAccessible);
        QCOMPARE(listAccessible->role(), QAccessible::List);
        QCOMPARE(listAccessible->childCount(), list->Count());
        QAccessibleInterface* firstRow = listAccessible->child(0);
        QVERIFY(firstRow);
        QCOMPARE(firstRow->role(), QAccessible::ListItem);
        QCOMPARE(firstRow->text(QAccessible::Name), QStringLiteral("big, ") + list->Item(0).Detail);
        QVERIFY(firstRow->state().focused);
        QCOMPARE(listAccessible->indexOfChild(firstRow), 0);
        QCOMPARE(listAccessible->child(0), firstRow);

        // Space collects the current row, Insert too; the list keeps its place for the next key.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->CurrentRow(), 1);
        QTest::keyClick(list, Qt::Key_Space); // mid
        QCOMPARE(RowTexts(bin), (QStringList{"mid"}));
        QVERIFY(QAccessible::queryAccessibleInterface(bin)->child(0)->state().checked);
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Insert); // the last row, second.bin
        QCOMPARE(RowTexts(bin), (QStringList{"mid", "second.bin"}));

        // In the collected area Space returns the current row.
        bin->setFocus();
        QTRY_VERIFY(bin->hasFocus());
        QTest::keyClick(bin, Qt::Key_Space);
        QCOMPARE(RowTexts(bin), (QStringList{"second.bin"}));
        QVERIFY(RowTexts(list).contains(QStringLiteral("mid")));

        // The menu of a collected row returns it; the menu of a slice is the menu of its row.
        FFrame->SliceContextMenu(0, QPoint(10, 10));
        QMenu* menu = FFrame->ItemMenu();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Collect"));
        menu->actions().first()->trigger(); // big
        menu->hide();
        QCOMPARE(RowTexts(bin), (QStringList{"big", "second.bin"}));
        FFrame->SliceContextMenu(static_cast<int>(FFrame->Model().CurrentLevel().size()) - 1, QPoint(10, 10));
        QVERIFY(!menu->isVisible()); // the remainder has no row
        QContextMenuEvent event(QContextMenuEvent::Mouse, bin->RowRect(0).center(),
                                bin->viewport()->mapToGlobal(bin->RowRect(0).center()));
        QApplication::sendEvent(bin->viewport(), &event);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Return from collected"));
        menu->actions().first()->trigger();
        menu->hide();
        QCOMPARE(RowTexts(bin), (QStringList{"second.bin"}));

        // Enter opens a folder and goes on in it; Delete hands the collected items to deletion.
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(FFrame->CurrentPath(), Path("big"));
        QCOMPARE(list->CurrentRow(), 0);
        int deletions = 0;
        FFrame->DeleteStep = [&deletions](const TDeleteTotal&, const std::vector<TDeleteItem>&, QWidget*) {
            ++deletions;
            return TDeleteDialogResult::drClosed;
        };
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(deletions, 1);
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(FFrame->CurrentPath(), FRoot.toStdString());
    }

    void backToTheDrivesKeepsTheState()
    {
        cleanup();
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        SendAppMessage<TShowResultsMessage>(nullptr, Entry());
        auto* frame = dynamic_cast<TfrResultsFrame*>(main.CurrentScreen());
        QVERIFY(frame);
        frame->ShowFolder(Path("big"));
        std::unique_ptr<QMimeData> data(frame->FolderList()->MimeDataFor(2));
        frame->ltBinDragDrop(data.get(), frame->FolderList());
        QCOMPARE(frame->CollectedListBox()->Count(), 1);

        QTest::mouseClick(frame->crDisksAndFolders(), Qt::LeftButton);
        QCOMPARE(main.CurrentStep(), TCurrentStep::csDrives);
        QVERIFY(frame->isHidden());
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csResults);
        QCOMPARE(main.CurrentScreen(), static_cast<QWidget*>(frame));
        QCOMPARE(frame->CurrentPath(), Path("big"));
        QCOMPARE(frame->CollectedListBox()->Count(), 1);
        // Backspace works without a click into the screen first.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus == frame || frame->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Backspace);
        QCOMPARE(frame->CurrentPath(), FRoot.toStdString());

        // A language change re-applies the screen's texts.
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage("de");
        SendAppMessage<TUpdateTranslationsMessage>(nullptr);
        QCOMPARE(frame->crDisksAndFolders()->Text(), QStringLiteral("Laufwerke und Ordner"));
        QCOMPARE(frame->btnDelete()->text(), QStringLiteral("Löschen"));
        QVERIFY(frame->txtDropHere()->text().contains(QStringLiteral("ausgewählt")));
        LanguageController().SetCurrentLanguage("en");
    }
};

QUARVEL_UI_TEST_MAIN(TResultsFrameTest)
#include "ResultsFrameTest.moc"
