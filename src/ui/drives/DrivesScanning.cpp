// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's scans: started, cancelled, polled by the progress timer and kept in the
// history when they finish; and how an entry looks in each state (its button, bar and detail line).
#include "ui/drives/DrivesFrame.h"

#include "engine/app/AppSettings.h"
#include "engine/core/AppMessages.h"
#include "engine/core/SavedScanPlace.h"
#include "engine/drives/DriveEntries.h"
#include "engine/drives/DriveList.h"
#include "engine/drives/ScanKeeping.h"
#include "engine/history/AppHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/ScanRules.h"
#include "ui/drives/DrivesFrameLayout.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/drives/ScanGrowthText.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/ScanRulesText.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

using namespace drivesframe;

void TfrDrivesFrame::StartScan(TEntry& aEntry)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SetRules(AppSettings().ScanRules());
    FModel.StartScan(*aEntry.Model, scanner);
    ApplyItemStyle(aEntry);
    FSources.StartScanner(*scanner, aEntry.Model->Info.Path, GetFileSizeLimit());
    UpdateFileSizeLock();
}

void TfrDrivesFrame::ScanItem(const TScanItemInfo& aItemInfo)
{
    // Only a scan made here is scanned again: a saved scan is never acted on.
    if (TEntry* entry = ViewOf(FModel.RescanTarget(aItemInfo))) {
        StartScan(*entry);
        entry->Model->ReturnToResults = true;
    }
}

void TfrDrivesFrame::ScanButtonClick(TDriveListItem* aItem)
{
    TEntry* entry = FindEntry(aItem);
    if (!entry)
        return;
    if (CanShowResults(entry->Model->Info))
        SendAppMessage<TShowResultsMessage>(this, entry->Model->Info);
    else
        StartScan(*entry);
}

void TfrDrivesFrame::CancelButtonClick(TDriveListItem* aItem)
{
    TEntry* entry = FindEntry(aItem);
    if (!entry)
        return;
    if (FModel.Cancel(*entry->Model)) { // a saved scan being read: it goes
        RemoveEntry(entry);
        return;
    }
    ApplyItemStyle(*entry);
    UpdateFileSizeLock();
}

void TfrDrivesFrame::ProgressTimerTimer()
{
    std::optional<TScanner::TFailure> failed;
    std::string refusedText; // a scan refused because its rules leave out its start: why
    std::optional<TScanItemInfo> backToResults;
    for (const auto& e : FEntries) {
        TDriveEntry& model = *e->Model;
        bool detailDue = false;
        switch (FModel.Tick(model, detailDue)) {
        case TTickResult::trScanFinished:
            KeepScan(*e);
            ApplyItemStyle(*e);
            UpdateFileSizeLock();
            if (std::exchange(model.ReturnToResults, false) && isVisible())
                backToResults = model.Info;
            break;
        case TTickResult::trBusyMoved:
            if (detailDue)
                DrawDetail(*e);
            DrawScanProgress(*e);
            break;
        case TTickResult::trScanFailed:
            ApplyItemStyle(*e);
            UpdateFileSizeLock();
            failed = model.Info.Scanner->Failure();
            if (*failed == TScanner::TFailure::sfStartExcluded)
                if (const auto rule = model.Info.Scanner->Rules().ExcludingStart(model.Info.Scanner->StartKey()))
                    refusedText = StartExcludedText(model.Info.Path, *rule);
            break;
        case TTickResult::trNothing: break;
        }
    }
    // Said once the list is up to date; the dialog's own event loop lets the other scans go on.
    if (failed && *failed == TScanner::TFailure::sfStartExcluded)
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, refusedText.empty() ? ScanFailedText(*failed) : refusedText,
                                  {"OK"}, 1, false);
    else if (failed)
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtError,
                                  *failed == TScanner::TFailure::sfNoDescriptors
                                      ? "A scan could not be finished because the system had no file handles left. "
                                        "Please close some programs and scan again."
                                      : "A scan could not be finished because the system had not enough memory or "
                                        "threads left. Please close some programs and scan again.",
                                  {"OK"}, 1, false);
    // Last: the results screen takes the place of this one.
    if (backToResults)
        SendAppMessage<TRescanDoneMessage>(this, *backToResults);
}

void TfrDrivesFrame::KeepScan(TEntry& aEntry)
{
    aEntry.Model->Growth.reset();
    std::shared_ptr<TScanner> scanner = aEntry.Model->Info.Scanner;
    if (!scanner)
        return;
    // The work holds the scanner, so the result it saves outlives the entry; the store lives on.
    // Whether the scan is kept is the switch's state now, as it finished.
    std::shared_ptr<TScanHistory> history = ScanHistoryOf(aEntry.Model->Info);
    const bool keep = history->Enabled();
    RunOnWorkerThread(
        this,
        [history = std::move(history), opened = ScanIsSaved(aEntry.Model->Info),
         rulesKnown = !aEntry.Model->RulesUnknown, scanner, now = FSources.Now(), keep] {
            return opened ? KeepOpenedScan(*history, *scanner, rulesKnown)
                          : KeepFinishedScan(*history, *scanner, now, keep);
        },
        [this, scanner](const TKeptScan& aKept) {
            // Only the entry that still shows this scan: not one rescanned or removed meanwhile.
            for (const auto& e : FEntries)
                if (e->Model->Info.Scanner == scanner && e->Model->Info.Status == TScanItemStatus::isScanDone) {
                    e->Model->Growth = aKept.Growth;
                    DrawDetail(*e);
                }
            emit ScanKept(QString::fromStdString(scanner->StartKey()));
        });
}

void TfrDrivesFrame::ScanRefreshed(const TScanItemInfo& aItem)
{
    if (TEntry* entry = ViewOf(FModel.Refreshed(aItem)))
        DrawDetail(*entry);
}

// ---- Entry look -------------------------------------------------------------------------------

void TfrDrivesFrame::ApplyItemStyle(TEntry& aEntry)
{
    TDriveListItem* item = aEntry.Widget;
    const TEntryLook look = GetEntryLook(aEntry.Model->Info);
    item->ShowScanAlternative(look.ScanVisible);
    item->ShowBar(look.ProgressVisible);

    const QFontMetrics fm(item->ButtonFont());
    int widest = 0;
    for (const char* caption : {"Scan", "View", "Cancel"})
        widest = std::max(widest, fm.horizontalAdvance(Tr(caption)));
    item->SetButtonWidth(widest + kEntryButtonPadding);
    DrawDetail(aEntry);

    if (look.Busy) {
        item->SetCancelCaption(Tr(look.ButtonCaption));
        DrawScanProgress(aEntry);
        return;
    }
    item->SetButtonCaption(Tr(look.ButtonCaption));
    if (aEntry.Model->Info.DriveInfo)
        DrawUsedSpace(aEntry);
}

void TfrDrivesFrame::DrawScanProgress(TEntry& aEntry)
{
    TDriveBar* bar = aEntry.Widget->Progress();
    const TBarColours colours = BusyBarColours();
    const std::string& said = aEntry.Model->BarText;
    const QString text = aEntry.Model->OpenStop ? Tr("Opening...")
        : said.empty()                          ? Tr("Scanning...")
                                                : QString::fromStdString(said);
    bar->SetText(text, Qt::AlignLeft, Argb(colours.Text));
    bar->SetGradient(Argb(colours.From), Argb(colours.To));
    const TBarMargins m = BusyBarMargins(aEntry.Model->Busy.Index, static_cast<float>(bar->TrackWidth()));
    bar->SetMargins(m.Left, m.Right);
}

void TfrDrivesFrame::DrawDetail(TEntry& aEntry)
{
    const TEntryDetail detail = FModel.DetailOf(*aEntry.Model);
    QString counts = detail.Counts ? QString::fromStdString(*detail.Counts) : aEntry.Detail;
    // A narrow line drops the folders first: what follows the figures stays in view.
    QString countsShort = detail.CountsShort.empty() || !detail.Counts || detail.CountsShort == *detail.Counts
        ? QString()
        : QString::fromStdString(detail.CountsShort);
    const auto append = [&](const QString& aPart) {
        counts += aPart;
        if (!countsShort.isEmpty())
            countsShort += aPart;
    };
    // The change belongs to the counts: it keeps its place while the path gives way.
    if (detail.Growth)
        append(QStringLiteral(", ") + ScanGrowthText(*detail.Growth));
    // A scan that left things out says by how many rules (or a saved scan that it does not
    // know them); the tool tip lists them.
    const TScanRules* rules =
        aEntry.Model->Info.Scanner && detail.Counts ? &aEntry.Model->Info.Scanner->Rules() : nullptr;
    const TScanItemInfo& info = aEntry.Model->Info;
    const QString rulesText = !rules ? QString() : info.RulesUnknown ? Tr("rules unknown") : ScanRulesCountText(*rules);
    if (!rulesText.isEmpty())
        append(QStringLiteral(", ") + rulesText);
    // A saved scan says which file it came from (the whole path is the entry's tool tip).
    if (ScanIsSaved(info) && !aEntry.Model->OpenStop && detail.Counts)
        append(QStringLiteral("  \u00b7  ") + QFileInfo(QString::fromStdString(info.SavedFrom)).fileName());
    const QString warning = QString::fromStdString(detail.Warning);
    const QString path = QString::fromStdString(aEntry.Model->PathText);
    // A folder's path tells it apart, so it stays after what the scan says, and gives way first.
    TDriveDetailLine* line = aEntry.Widget->DetailLine();
    if (counts != line->Counts() || warning != line->Warning() || path != line->Path())
        aEntry.Widget->SetTexts(aEntry.Caption, counts, warning, path, QString::fromStdString(detail.WarningShort));
    line->SetWarningDetails(UnreadableDetails(info));
    line->SetCountsDetails(info.RulesUnknown
                               ? Tr("The file of this saved scan does not say which scan rules it was made with")
                               : rulesText.isEmpty() ? QString()
                                                     : QString::fromStdString(rules->Describe()));
    line->SetCountsShort(countsShort);
}

QString TfrDrivesFrame::UnreadableDetails(const TScanItemInfo& aInfo)
{
    // The first of them, one a line; the results screen lists them all.
    constexpr std::size_t kShown = 12;
    if (!aInfo.Scanner || aInfo.Status != TScanItemStatus::isScanDone || aInfo.Scanner->UnreadableFolders() == 0)
        return {};
    QStringList lines;
    for (const TUnreadableFolder& folder : aInfo.Scanner->UnreadableList(kShown))
        lines << QString::fromStdString(folder.Key) +
                (folder.Reason.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(folder.Reason));
    const std::uint64_t more = aInfo.Scanner->UnreadableFolders() - static_cast<std::uint64_t>(lines.size());
    if (more > 0)
        lines << Tr("and %1 more").arg(QString::fromStdString(FormatCount(more)));
    return lines.join(QLatin1Char('\n'));
}

void TfrDrivesFrame::DrawUsedSpace(TEntry& aEntry)
{
    const TDriveInfo& d = *aEntry.Model->Info.DriveInfo;
    TDriveBar* bar = aEntry.Widget->Progress();
    const std::int64_t used = DriveUsedSpace(d);
    const float ratio = UsedSpaceRatio(used, d.FreeSpace);
    const TBarColours colours = UsedSpaceColours(ratio);
    bar->SetText(QString::fromStdString(FormatSize(used)), Qt::AlignRight, Argb(colours.Text));
    // The reserve is why used and free do not add up to the total.
    bar->setToolTip(DriveReserveWorthSaying(d) ? Tr("%1 used, %2 free, %3 reserved for the administrator")
                                                     .arg(QString::fromStdString(FormatSize(used)),
                                                          QString::fromStdString(FormatSize(d.FreeSpace)),
                                                          QString::fromStdString(FormatSize(DriveReservedSpace(d))))
                                               : QString());
    bar->SetGradient(Argb(colours.From), Argb(colours.To));
    const TBarMargins m = UsedSpaceBarMargins(ratio, static_cast<float>(bar->TrackWidth()));
    bar->SetMargins(m.Left, m.Right);
}
