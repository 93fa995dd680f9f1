// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: how files are weighed (by their length, or by the space they take on the
// drive) and whether folder rows say how many files lie below them. Both switches sit beside the
// views' buttons and in the folder's menu, and are remembered in the settings.

#include "engine/app/AppSettings.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QPushButton>
#include <QSignalBlocker>

void TfrResultsFrame::BuildWeighing()
{
    FbtnFileCounts = new QPushButton(FltViews);
    FbtnFileCounts->setObjectName(QStringLiteral("btnFileCounts"));
    FbtnSizeOnDisk = new QPushButton(FltViews);
    FbtnSizeOnDisk->setObjectName(QStringLiteral("btnSizeOnDisk"));
    for (QPushButton* button : {FbtnFileCounts, FbtnSizeOnDisk}) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
    }
    FbtnFileCounts->setChecked(AppSettings().FileCounts());
    FbtnSizeOnDisk->setChecked(AppSettings().SizeOnDisk());
    connect(FbtnFileCounts, &QPushButton::toggled, this, [this](bool aOn) { SetFileCounts(aOn); });
    connect(FbtnSizeOnDisk, &QPushButton::toggled, this, [this](bool aOn) { SetSizeOnDisk(aOn); });
}

void TfrResultsFrame::UpdateWeighingTexts()
{
    FbtnFileCounts->setText(Tr("File counts"));
    FbtnFileCounts->setToolTip(Tr("Folder rows say how many files lie below them"));
    FbtnFileCounts->setAccessibleName(FbtnFileCounts->text());
    FbtnSizeOnDisk->setText(Tr("Size on disk"));
    FbtnSizeOnDisk->setAccessibleName(FbtnSizeOnDisk->text());
    const bool canWeigh = FScanInfo.Scanner && FScanInfo.Scanner->Files();
    FbtnSizeOnDisk->setEnabled(canWeigh);
    FbtnSizeOnDisk->setToolTip(canWeigh ? Tr("Sizes are the space files take on the drive (a file with several "
                                             "names once) rather than their length")
                                        : Tr("This scan kept no record of its files"));
}

std::shared_ptr<const TScanner> TfrResultsFrame::Weighed(const std::shared_ptr<TScanner>& aScanner)
{
    if (!aScanner || !AppSettings().SizeOnDisk() || !aScanner->Files() || !aScanner->ScanDone())
        return aScanner;
    if (FOnDiskOf != aScanner) {
        FOnDisk = aScanner->ByDiskUsage();
        FOnDiskOf = aScanner;
    }
    return FOnDisk ? FOnDisk : aScanner;
}

void TfrResultsFrame::SetSizeOnDisk(bool aOn)
{
    {
        const QSignalBlocker blocker(FbtnSizeOnDisk);
        FbtnSizeOnDisk->setChecked(aOn);
    }
    if (AppSettings().SizeOnDisk() != aOn) {
        AppSettings().SetSizeOnDisk(aOn);
        AppSettings().SaveSettings();
    }
    ApplyWeighing();
}

// The scan on show weighed as the settings say; every figure on the screen follows.
void TfrResultsFrame::ApplyWeighing()
{
    if (!FScanInfo.Scanner)
        return;
    const std::shared_ptr<const TScanner> weighed = Weighed(FScanInfo.Scanner);
    if (weighed->MeasuresDiskUsage() == FModel.WeighsBySpace())
        return;
    FModel.SetScanner(weighed);
    FModel.ReweighCollected();
    if (!FedSearch->text().trimmed().isEmpty())
        SearchNow();   // the found files' sizes and their total
    UpdateCollected(); // shows the folder on show again
}

void TfrResultsFrame::SetFileCounts(bool aOn)
{
    {
        const QSignalBlocker blocker(FbtnFileCounts);
        FbtnFileCounts->setChecked(aOn);
    }
    if (AppSettings().FileCounts() != aOn) {
        AppSettings().SetFileCounts(aOn);
        AppSettings().SaveSettings();
    }
    if (!FModel.CurrentPath().empty())
        DisplayFolder(FModel.CurrentPath());
}

// "1,234 files" before the size of a folder's row, when the rows say so.
void TfrResultsFrame::DecorateCount(TFolderListBoxItem& aRow) const
{
    if (!AppSettings().FileCounts() || !aRow.FIsFolder || aRow.FPath.empty() || aRow.Gone)
        return;
    if (const std::optional<TTreeCount> counts = FModel.CountsOf(aRow.FPath))
        aRow.Count = QString::fromStdString(FilesText(counts->Files));
}
