// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the folder on show, as the header, the chart and the rows of its biggest
// subfolders and files.

#include "ui/results/ResultsFrame.h"

#include "engine/core/SavedScanPlace.h"

#include "engine/drives/DriveList.h"
#include "engine/results/ResultsHeader.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/FolderWalk.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/ScanRulesText.h"
#include "ui/kit/Tr.h"
#include "ui/results/PieLabels.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>

using namespace results_frame;

// ---- Scan entry and folders ------------------------------------------------------------------

void TfrResultsFrame::ReturnAfterRescan(const TScanItemInfo& aItem)
{
    const std::string folder = aItem.Path == FScanInfo.Path ? FRescanFolder : std::string();
    SetScanInfo(aItem);
    if (!folder.empty())
        ShowFolder(FModel.NearestCountedFolder(folder));
}

void TfrResultsFrame::SetScanInfo(const TScanItemInfo& aItem)
{
    FRescanFolder.clear();
    if (FRefresh) {
        // A refresh of the scan on show gives way to the new entry.
        FRefresh->Stop();
        FRefresh.reset();
    }
    FScanInfo = aItem;
    FElsewhere = ScanIsSaved(aItem);
    FSeenChanged.clear(); // a new scan: the disk as it found it
    // The drive that holds another machine's path here is not the scan's.
    FDriveInfo = aItem.DriveInfo ? TDriveInfo(*aItem.DriveInfo) : FElsewhere ? TDriveInfo() : GetDriveInfo(aItem.Path);
    FtxtFree->setText(SizeText(FDriveInfo.FreeSpace));
    FtxtTotal->setText(SizeText(FDriveInfo.TotalSpace));
    FMountsInside.reset();
    const QString reserve = DriveReserveWorthSaying(FDriveInfo)
        ? Tr("%1 used, %2 free, %3 reserved for the administrator")
              .arg(SizeText(DriveUsedSpace(FDriveInfo)), SizeText(FDriveInfo.FreeSpace),
                   SizeText(DriveReservedSpace(FDriveInfo)))
        : QString();
    for (QLabel* label : {FtxtFreeSpace, FtxtFree, FtxtTotalSpace, FtxtTotal})
        label->setToolTip(reserve);
    FModel.SetScan(Weighed(aItem.Scanner), aItem.Path);
    UpdateWeighingTexts();
    FModel.SetFromScanAlone(FElsewhere);
    // A search belongs to its scan.
    StopSearch();
    ++FSearchGeneration;
    FFound.reset();
    FedSearch->clear();
    LoadComparisons();
    UpdateCollected();
    ShowFolder(aItem.Path);
}

QString TfrResultsFrame::RootCaption() const
{
    if (FScanInfo.DriveInfo)
        return QString::fromStdString(FScanInfo.DriveInfo->Caption).trimmed();
    QString folder = QString::fromStdString(LastPathComponent(FScanInfo.Path));
    // Another machine's scan says whose folder it is.
    if (FElsewhere && !FScanInfo.SavedOn.empty())
        return QString::fromStdString(FScanInfo.SavedOn) + QStringLiteral(": ") + folder;
    return folder;
}

void TfrResultsFrame::ShowFolder(const std::string& aPath)
{
    FListView = TListView::lvChart;
    DisplayFolder(aPath);
}

void TfrResultsFrame::DisplayFolder(const std::string& aPath)
{
    FlbRootPath->SetText(RootCaption());
    FlbRootPath->setToolTip(QString::fromStdString(RemoveLongPathPrefix(FScanInfo.Path)));

    FModel.ShowFolder(aPath);
    NoteDiskChange(aPath);
    ShowDiskChange(aPath);

    // The root of a whole-drive scan shows the drive; any other folder its own name and total.
    const bool driveRoot = FModel.IsRoot(aPath) && !FDriveInfo.Path.empty() &&
        ComparableFolderKey(FDriveInfo.Path) == ComparableFolderKey(FScanInfo.Path);
    SetElided(FtxtDriveLabel,
              driveRoot ? QString::fromStdString(FDriveInfo.Caption).trimmed()
                        : QString::fromStdString(LastPathComponent(RemoveLongPathPrefix(aPath))));
    FtxtDriveLabel->setToolTip(QString::fromStdString(RemoveLongPathPrefix(aPath)));
    ShowTotals(aPath, driveRoot);
    ShowFolderChange(aPath);

    UpdateNavigation(aPath);
    ShowTopValues();
    ShowFileRows();
    FillListPanel();
    LayoutBody();
    ShowTreemap();
}

// What the scan found (the sum the slices and rows are made of); at a drive's root also the
// drive's used space, and why the two differ; and whether the sizes are lower bounds.
void TfrResultsFrame::ShowTotals(const std::string& aPath, bool aDriveRoot)
{
    const auto size = FModel.FolderSize(aPath);
    const bool listed = FModel.FolderListed();
    FtxtUsed->setText(listed ? SizeText(size.value_or(0)) : QString());
    FtxtUsed->setToolTip(FModel.WeighsBySpace() ? Tr("Found by the scan: the space the files take on the drive")
                                                : Tr("Found by the scan"));
    const std::optional<TTreeCount> counts = listed ? FModel.CountsOf(aPath) : std::nullopt;
    QString items;
    if (counts) {
        items = QString::fromStdString(FilesText(counts->Files));
        if (counts->Folders > 0)
            items += QStringLiteral(" \u00B7 ") + QString::fromStdString(FoldersText(counts->Folders));
    }
    if (FModel.WeighsBySpace() && listed)
        items += (items.isEmpty() ? QString() : QStringLiteral(" \u00B7 ")) + Tr("size on disk");
    // What the scan's rules left out is not in these figures: the line says by how many rules, or
    // that a saved scan's file does not say.
    const QString rules = FScanInfo.RulesUnknown ? Tr("rules unknown")
        : FScanInfo.Scanner                      ? ScanRulesCountText(FScanInfo.Scanner->Rules())
                                                 : QString();
    if (!rules.isEmpty())
        items += (items.isEmpty() ? QString() : QStringLiteral(" \u00B7 ")) + rules;
    FtxtItems->setToolTip(FScanInfo.RulesUnknown
                              ? Tr("The file of this saved scan does not say which scan rules it was made with")
                              : rules.isEmpty() ? QString()
                                                : QString::fromStdString(FScanInfo.Scanner->Rules().Describe()));
    FtxtItems->setText(items);
    TTotalsFacts facts;
    facts.Found = size.value_or(0);
    facts.AtDriveRoot = aDriveRoot && listed;
    facts.DriveUsed = FDriveInfo.TotalSpace > 0 ? DriveUsedSpace(FDriveInfo) : -1;
    facts.Unreadable = FModel.UnreadableAtOrBelow(aPath); // only what lies below this folder
    facts.FileSizeLimit = FModel.FileSizeLimit();
    TResultsHeader header = DecideResultsHeader(facts);
    if (header.GapWorthSaying && facts.Found < facts.DriveUsed) {
        // Drives mounted inside hide what lies under their mount points: read the list only now,
        // since it asks every drive for its sizes.
        if (!FMountsInside)
            FMountsInside = CountMountsInside(FDriveInfo.Path, GetDrives());
        facts.MountsInside = *FMountsInside;
        header = DecideResultsHeader(facts);
    }
    FltDriveUsed->setVisible(header.ShowUsed);
    FtxtDriveUsedCaption->setText(Tr("In use on the drive:"));
    FtxtDriveUsed->setText(header.ShowUsed ? SizeText(facts.DriveUsed) : QString());
    FtxtLowerBound->setText(QString::fromStdString(header.LowerBound));
    FtxtLowerBound->setVisible(!header.LowerBound.empty());
    FtxtGapNote->setText(QString::fromStdString(header.Note));
    FtxtGapNote->setVisible(!header.Note.empty());
}

void TfrResultsFrame::ShowTopValues()
{
    FPieSeries->clear();
    FFolderList->Clear();
    const auto& level = FModel.CurrentLevel();
    const auto& colours = FModel.LevelColors();
    for (std::size_t i = 0; i < level.size(); ++i) {
        const TResultEntry& entry = level[i];
        const QColor colour = QColor::fromRgba(colours[i]);
        const QString label = entry.Key.empty() ? Tr("Smaller objects...")
                                                : QString::fromStdString(ShortenLabel(LastPathComponent(entry.Key)));
        auto* slice = new QPieSlice(label, static_cast<qreal>(entry.Value));
        slice->setColor(colour);
        slice->setProperty("baseColor", colour);
        slice->setBorderWidth(0);
        slice->setBorderColor(Qt::transparent);
        slice->setPen(Qt::NoPen);
        slice->setLabelVisible(false); // drawn by FPieLabels, which keeps them apart
        FPieSeries->append(slice);
        if (entry.Key.empty())
            continue;
        auto row = MakeResultRow(entry.Key, entry.Value, colours[i], true);
        DecorateChange(*row);
        DecorateDiskChange(*row);
        DecorateCount(*row);
        if (FModel.ByGrowth()) {
            // By growth the slice is the growth; the row still gives the folder's size.
            row->FSpaceUsed = FModel.FolderSize(entry.Key).value_or(0);
            row->Detail = SizeText(row->FSpaceUsed);
        }
        FFolderList->Append(std::move(row));
    }
    UpdatePieLabels();
}

// The labels go where the chart's pie is: its plot area, the series' size and position.
void TfrResultsFrame::UpdatePieLabels()
{
    std::vector<TPieLabelSlice> slices;
    for (const QPieSlice* slice : FPieSeries->slices())
        slices.push_back({slice->label(), slice->startAngle(), slice->angleSpan()});
    const QRectF plot = FSpaceChart->chart()->plotArea();
    const qreal radius = std::min(plot.width(), plot.height()) / 2 * FPieSeries->pieSize();
    const QPointF centre(plot.left() + plot.width() * FPieSeries->horizontalPosition(),
                         plot.top() + plot.height() * FPieSeries->verticalPosition());
    const QPointF inView = FSpaceChart->mapFromScene(FSpaceChart->chart()->mapToScene(centre));
    FPieLabels->setGeometry(FSpaceChart->rect());
    FPieLabels->SetLabels(slices, inView, radius);
}

std::vector<QRectF> TfrResultsFrame::ChartLabelRects() const
{
    std::vector<QRectF> rects;
    if (FSpaceChart->isHidden())
        return rects;
    for (const TPieLabelPlace& place : FPieLabels->Places())
        if (place.Shown)
            rects.push_back(place.Box);
    return rects;
}

QRectF TfrResultsFrame::ChartLabelArea() const { return FPieLabels->Area(); }

// Every folder and file not in the rows above stays within reach: a last row leads to them,
// whether or not the chart has a slice for them. It counts exactly what it opens, never a file
// that has a row above it, so the rows add up to the folder and no more.
void TfrResultsFrame::ShowFileRows()
{
    if (FModel.ByGrowth()) {
        ShowChangeRows(); // by growth the rows are the folders that changed
        ShowLeftOutRows();
        return;
    }
    const auto& files = FModel.Files();
    const std::size_t shown = std::min(files.size(), kMaxFileRows);
    for (std::size_t i = 0; i < shown; ++i)
        FFolderList->Append(MakeResultRow(files[i].Key, files[i].Value, kFileColor, false));
    ShowChangeRows();
    if (FModel.RestHasMoreThanRows()) {
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = true;
        row->FColor = kRemainderColor;
        row->FSpaceUsed = FModel.RestSize();
        row->Text = Tr("Smaller objects...");
        row->Detail = SizeText(row->FSpaceUsed);
        FFolderList->Append(std::move(row));
    }
    ShowLeftOutRows();
}

// Last, greyed and without a size, what the scan's rules left out here: each folder, and the files
// one by one when they are few, else in one row that counts them. Shown, never acted on.
void TfrResultsFrame::ShowLeftOutRows()
{
    constexpr std::size_t kFilesOneByOne = 5;
    const std::vector<TListedItem> leftOut = FModel.LeftOutHere();
    const auto files = static_cast<std::size_t>(
        std::count_if(leftOut.begin(), leftOut.end(), [](const TListedItem& aItem) { return !aItem.IsFolder; }));
    const QString why = Tr("Left out by a scan rule: nothing in it was counted");
    for (const TListedItem& item : leftOut) {
        if (!item.IsFolder && files > kFilesOneByOne)
            break;
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = item.IsFolder;
        row->Gone = true;
        row->FColor = 0xFF4A4D52;
        row->Text = QString::fromStdString(LastPathComponent(item.Path));
        row->Detail = Tr("excluded");
        row->ToolTip = QString::fromStdString(RemoveLongPathPrefix(item.Path)) + QLatin1Char('\n') + why;
        FFolderList->Append(std::move(row));
    }
    if (files > kFilesOneByOne) {
        auto row = std::make_unique<TFolderListBoxItem>();
        row->Gone = true;
        row->FColor = 0xFF4A4D52;
        row->Text = Tr("Files left out by the scan rules");
        row->Detail = QString::fromStdString(FilesText(files));
        row->ToolTip = why;
        FFolderList->Append(std::move(row));
    }
}
