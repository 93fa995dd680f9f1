// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the folder on show, as the header, the chart and the rows of its biggest
// subfolders and files.

#include "results/ResultsFrame.h"

#include "common/CrumbCallout.h"
#include "common/Tr.h"
#include "drives/DriveList.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "results/ResultsFrameShared.h"
#include "results/ResultsHeader.h"
#include "results/ResultsWidgets.h"
#include "scan/Scanner.h"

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
    FScanInfo = aItem;
    FDriveInfo = aItem.DriveInfo ? TDriveInfo(*aItem.DriveInfo) : GetDriveInfo(aItem.Path);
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
    FModel.SetScan(aItem.Scanner, aItem.Path);
    UpdateCollected();
    ShowFolder(aItem.Path);
}

QString TfrResultsFrame::RootCaption() const
{
    if (FScanInfo.DriveInfo)
        return QString::fromStdString(FScanInfo.DriveInfo->Caption).trimmed();
    return QString::fromStdString(LastPathComponent(FScanInfo.Path));
}

void TfrResultsFrame::ShowFolder(const std::string& aPath)
{
    FlbRootPath->SetText(RootCaption());
    FlbRootPath->setToolTip(QString::fromStdString(RemoveLongPathPrefix(FScanInfo.Path)));

    FModel.ShowFolder(aPath);

    // The root of a whole-drive scan shows the drive; any other folder its own name and total.
    const bool driveRoot = FModel.IsRoot(aPath) && !FDriveInfo.Path.empty() &&
        ComparableFolderKey(FDriveInfo.Path) == ComparableFolderKey(FScanInfo.Path);
    SetElided(FtxtDriveLabel,
              driveRoot ? QString::fromStdString(FDriveInfo.Caption).trimmed()
                        : QString::fromStdString(LastPathComponent(RemoveLongPathPrefix(aPath))));
    FtxtDriveLabel->setToolTip(QString::fromStdString(RemoveLongPathPrefix(aPath)));
    ShowTotals(aPath, driveRoot);

    UpdateNavigation(aPath);
    ShowTopValues();
    ShowFileRows();
    FitFolderList();
}

// What the scan found (the sum the slices and rows are made of); at a drive's root also the
// drive's used space, and why the two differ; and whether the sizes are lower bounds.
void TfrResultsFrame::ShowTotals(const std::string& aPath, bool aDriveRoot)
{
    const auto size = FModel.FolderSize(aPath);
    const bool listed = FModel.FolderListed();
    FtxtUsed->setText(listed ? SizeText(size.value_or(0)) : QString());
    FtxtUsed->setToolTip(Tr("Found by the scan"));
    TTotalsFacts facts;
    facts.Found = size.value_or(0);
    facts.AtDriveRoot = aDriveRoot && listed;
    facts.DriveUsed = FDriveInfo.TotalSpace > 0 ? DriveUsedSpace(FDriveInfo) : -1;
    facts.Unreadable = FScanInfo.Scanner ? FScanInfo.Scanner->UnreadableFolders() : 0;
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
    const QColor labelColour(0xDD, 0xDD, 0xDD);
    QFont labelFont = font();
    labelFont.setPixelSize(12);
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
        slice->setLabelVisible(true);
        slice->setLabelColor(labelColour);
        slice->setLabelFont(labelFont);
        FPieSeries->append(slice);
        if (entry.Key.empty())
            continue;
        FFolderList->Append(MakeResultRow(entry.Key, entry.Value, colours[i], true));
    }
    StaggerSmallSliceLabels();
}

// Labels of neighbouring thin slices would sit on top of each other: every other one in a run of
// thin slices gets a longer arm.
void TfrResultsFrame::StaggerSmallSliceLabels()
{
    constexpr qreal kShortArm = 0.12;
    constexpr qreal kLongArm = 0.4;
    constexpr qreal kThinDegrees = 14;
    const qreal sum = FPieSeries->sum();
    bool previousThin = false;
    bool longArm = false;
    for (QPieSlice* slice : FPieSeries->slices()) {
        const bool thin = sum > 0 && slice->value() / sum * 360 < kThinDegrees;
        longArm = thin && previousThin && !longArm;
        slice->setLabelArmLengthFactor(longArm ? kLongArm : kShortArm);
        previousThin = thin;
    }
}

void TfrResultsFrame::ShowFileRows()
{
    const auto& files = FModel.Files();
    const std::size_t shown = std::min(files.size(), kMaxFileRows);
    for (std::size_t i = 0; i < shown; ++i)
        FFolderList->Append(MakeResultRow(files[i].Key, files[i].Value, kFileColor, false));
}
