// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the comparison with an earlier saved scan of the same folder (what grew).

#include "ui/results/ResultsFrame.h"

#include "engine/core/AppLog.h"
#include "engine/history/AppHistory.h"
#include "engine/history/ScanComparison.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <exception>
#include <string>

using namespace results_frame;

namespace {

// The keys below aKey all begin with this, and sort together from it on ("/a/b c" sorts between
// "/a/b" and "/a/b/x", as ' ' comes before the separator).
std::string BelowPrefix(const std::string& aKey)
{
    return !aKey.empty() && aKey.back() == kPathDelim ? aKey : aKey + kPathDelim;
}

const QColor kGrewColour(0xFF, 0x9F, 0x6B);
const QColor kShrankColour(0x7F, 0xD6, 0x9B);
const QColor kNewColour(0x8F, 0xB8, 0xFF);
const QColor kGoneColour(0x8A, 0x8A, 0x8A);
const QColor kDiskChangeColour(0xF5, 0xB0, 0x42); // as "Changed since the scan"

QColor ChangeColour(const TFolderChange& aChange)
{
    if (aChange.IsNew())
        return kNewColour;
    if (aChange.IsGone())
        return kGoneColour;
    return aChange.Delta() > 0 ? kGrewColour : kShrankColour;
}

} // namespace

// The saved scans of this folder made before this scan, with its size limit; the latest is
// compared with at once. A history that cannot be read for want of memory leaves no comparison,
// never the program.
void TfrResultsFrame::LoadComparisons()
{
    FSavedScans.clear();
    FThen.reset();
    FModel.SetComparison(nullptr);
    const std::shared_ptr<TScanner>& scanner = FScanInfo.Scanner;
    // A saved scan that does not say its rules matches no other scan's.
    if (scanner && scanner->ScanDone() && !FScanInfo.RulesUnknown) {
        try {
            std::vector<THistorySkipped> skipped;
            for (TSavedScanInfo& info : ScanHistoryOf(FScanInfo)->List(ComparableFolderKey(FScanInfo.Path), &skipped))
                if (info.Time < scanner->StartedAt() && info.SizeLimit == scanner->FileSizeLimit() &&
                    info.Rules == scanner->RulesFingerprint())
                    FSavedScans.push_back(std::move(info));
            for (const THistorySkipped& file : skipped)
                AppLog().WriteLog("Scan history: passed over " + file.FileName + ": " + file.Reason, TLogLevel::Errors);
        } catch (const std::exception& e) { // std::bad_alloc, std::length_error
            FSavedScans.clear();
            LogFailure(std::string("Scan history: the saved scans could not be listed: ") + e.what());
        }
    }
    {
        const QSignalBlocker blocker(FcbCompare);
        FcbCompare->clear();
        for (const TSavedScanInfo& info : FSavedScans)
            FcbCompare->addItem(SavedScanMomentText(info.Time));
        FcbCompare->addItem(Tr("No comparison"));
        FcbCompare->setCurrentIndex(0);
    }
    LayoutNavigation();
    CompareWith(0);
}

void TfrResultsFrame::CompareWith(int aChoice)
{
    FThen.reset();
    if (aChoice >= 0 && static_cast<std::size_t>(aChoice) < FSavedScans.size()) {
        std::string error;
        try {
            FThen = ScanHistoryOf(FScanInfo)->Load(FSavedScans[static_cast<std::size_t>(aChoice)], error);
        } catch (const std::exception& e) { // std::bad_alloc, std::length_error: no comparison
            FThen.reset();
            error = e.what();
        }
        if (!FThen)
            LogFailure("Scan history: the saved scan could not be read: " + error);
    }
    if (FcbCompare->currentIndex() != aChoice) {
        const QSignalBlocker blocker(FcbCompare);
        FcbCompare->setCurrentIndex(aChoice);
    }
    RebuildComparison();
    if (!FModel.CurrentPath().empty())
        DisplayFolder(FModel.CurrentPath());
}

// The comparison of the scan on show (also after a refresh) with the chosen saved scan.
void TfrResultsFrame::RebuildComparison()
{
    const bool on = FThen && FScanInfo.Scanner;
    FModel.SetComparison(on ? std::make_shared<TScanComparison>(TScanComparison::FoldersOf(FScanInfo.Scanner), FThen)
                            : nullptr);
    FbtnGrowth->setEnabled(on);
    if (!on)
        FbtnGrowth->setChecked(false);
    FModel.SetByGrowth(on && FbtnGrowth->isChecked());
}

void TfrResultsFrame::SetByGrowth(bool aByGrowth)
{
    FbtnGrowth->setChecked(aByGrowth && Comparing());
    FModel.SetByGrowth(FbtnGrowth->isChecked());
    if (!FModel.CurrentPath().empty())
        ShowFolder(FModel.CurrentPath());
}

void TfrResultsFrame::DecorateChange(TFolderListBoxItem& aRow) const
{
    if (!Comparing() || !aRow.FIsFolder || aRow.FPath.empty())
        return;
    const std::optional<TFolderChange> change = FModel.ChangeOf(aRow.FPath);
    if (!change)
        return;
    aRow.Change = ChangeText(*change);
    aRow.ChangeColor = ChangeColour(*change);
}

// Below the folders: by growth, the other subfolders that changed; with any comparison, those
// that have gone since, with the size they had.
void TfrResultsFrame::ShowChangeRows()
{
    if (FModel.ByGrowth()) {
        for (const TListedItem& item : FModel.OtherChanges()) {
            auto row = MakeResultRow(item.Path, item.Size, kRemainderColor, true);
            DecorateChange(*row);
            DecorateCount(*row);
            FFolderList->Append(std::move(row));
        }
    }
    for (const TResultEntry& gone : FModel.GoneSubFolders()) {
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = true;
        row->Gone = true;
        row->FColor = 0xFF4A4D52;
        row->FSpaceUsed = gone.Value;
        row->Text = QString::fromStdString(LastPathComponent(gone.Key));
        row->Detail = SizeText(gone.Value);
        row->ToolTip = QString::fromStdString(RemoveLongPathPrefix(gone.Key));
        row->Change = Tr("gone");
        row->ChangeColor = kGoneColour;
        FFolderList->Append(std::move(row));
    }
}

// The header's line on the folder's change: "+1.2 GB since 2 Dec".
void TfrResultsFrame::ShowFolderChange(const std::string& aPath)
{
    const std::optional<TFolderChange> change = FModel.ChangeOf(aPath);
    if (!change || !FThen) {
        FtxtChange->clear();
        FtxtChange->hide();
        return;
    }
    const QString day = SavedScanDayText(FThen->Info.Time);
    QString text;
    if (change->IsNew()) {
        text = Tr("new since %1").arg(day);
    } else if (!change->Changed() && FDiskChange != TDiskChange::dcNone) {
        // The totals match, but the disk has moved on since the scan: "no change" would be wrong.
        FtxtChange->clear();
        FtxtChange->hide();
        return;
    } else if (!change->Changed()) {
        text = Tr("no change since %1").arg(day);
    } else
        text = Tr("%1 since %2").arg(QString::fromStdString(FormatSignedSize(change->Delta())), day);
    // Saved scans keep lengths alone: the change is by length whatever the rows weigh.
    if (FModel.WeighsBySpace())
        text += QStringLiteral(" \u00B7 ") + Tr("by length");
    FtxtChange->setText(text);
    FtxtChange->setStyleSheet(
        QStringLiteral("color: %1;").arg(change->Changed() ? ChangeColour(*change).name() : QStringLiteral("#A8A8A8")));
    FtxtChange->show();
}

TfrResultsFrame::TDiskChange TfrResultsFrame::DiskChangeOf(const std::string& aPath) const
{
    const std::string key = ComparableFolderKey(aPath);
    if (FSeenChanged.count(key) > 0)
        return TDiskChange::dcHere;
    const auto below = FSeenChanged.lower_bound(BelowPrefix(key));
    return below != FSeenChanged.end() && KeyLiesBelow(*below, key) ? TDiskChange::dcBelow : TDiskChange::dcNone;
}

void TfrResultsFrame::NoteDiskChange(const std::string& aPath)
{
    if (FElsewhere)
        return; // another machine's folder: this disk says nothing of it
    const std::string key = ComparableFolderKey(aPath);
    if (FModel.ChangedSinceScan())
        FSeenChanged.insert(key);
    else
        FSeenChanged.erase(key); // as the scan found it again
}

void TfrResultsFrame::ForgetDiskChangesIn(const std::string& aFolderKey)
{
    FSeenChanged.erase(aFolderKey);
    for (auto it = FSeenChanged.lower_bound(BelowPrefix(aFolderKey));
         it != FSeenChanged.end() && KeyLiesBelow(*it, aFolderKey);)
        it = FSeenChanged.erase(it);
}

// The header's mark when the disk has moved on here or below since the scan.
void TfrResultsFrame::ShowDiskChange(const std::string& aPath)
{
    FDiskChange = aPath.empty() ? TDiskChange::dcNone : DiskChangeOf(aPath);
    if (FDiskChange == TDiskChange::dcBelow) {
        const std::string& below = *FSeenChanged.lower_bound(BelowPrefix(ComparableFolderKey(aPath)));
        FtxtChanged->setText(Tr("Changed below since the scan"));
        FtxtChanged->setToolTip(
            Tr("Files or folders were added, removed or changed below this folder since the scan: %1")
                .arg(QString::fromStdString(RemoveLongPathPrefix(below))));
    } else {
        FtxtChanged->setText(Tr("Changed since the scan"));
        FtxtChanged->setToolTip(Tr("Files or folders were added, removed or changed here since the scan"));
    }
}

// A folder's row when the disk has moved on in it or below it: said where the comparison's change
// would stand, or, beside one, in the tool tip.
void TfrResultsFrame::DecorateDiskChange(TFolderListBoxItem& aRow) const
{
    if (!aRow.FIsFolder || aRow.FPath.empty())
        return;
    const TDiskChange change = DiskChangeOf(aRow.FPath);
    if (change == TDiskChange::dcNone)
        return;
    const QString text = change == TDiskChange::dcHere ? Tr("changed") : Tr("changed below");
    if (aRow.Change.isEmpty()) {
        aRow.Change = text;
        aRow.ChangeColor = kDiskChangeColour;
    } else {
        aRow.ToolTip += (aRow.ToolTip.isEmpty() ? QString() : QStringLiteral("\n")) + text;
    }
}
