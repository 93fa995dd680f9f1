// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/DrivesModel.h"

#include "engine/core/SavedScanPlace.h"
#include "engine/scan/FormatSize.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"

#include <algorithm>
#include <chrono>
#include <utility>

// OpenStop is set while the file is read, so the entry counts as saved before ScanIsSaved can tell
// anything from its record.
bool TDriveEntry::IsSaved() const { return OpenStop || ScanIsSaved(Info); }

// A null entry gives every flag false. Saved entries can get only ScanHere and Remove; entries
// made here get Rescan, open and info, and SaveScan instead.
TEntryMenu MenuOf(const TDriveEntry* aEntry)
{
    TEntryMenu menu;
    if (!aEntry)
        return menu;
    menu.Saved = aEntry->IsSaved();
    const bool here = !menu.Saved;
    menu.Rescan = here && CanRescan(aEntry->Info);
    // Not offered while the file is still being read (OpenStop set).
    menu.ScanHere = menu.Saved && !aEntry->OpenStop && SavedScanFolderIsHere(aEntry->Info);
    // Remove is the one item decided the same way for saved entries and entries made here.
    menu.Remove = CanRemove(aEntry->Info);
    menu.OpenAndInfo = here;
    menu.SaveScan = here && CanShowResults(aEntry->Info);
    return menu;
}

std::string SuggestedScanFileName(const std::string& aPath, const std::string& aIsoDay)
{
    // The last path part names the file: "/srv/media" gives "media-" + aIsoDay + ".json", and "/"
    // or an empty last part gives "root-" + aIsoDay + ".json".
    std::string name = LastPathComponent(aPath);
    if (name.empty() || name == "/")
        name = "root";
    return name + "-" + aIsoDay + ".json";
}

TDrivesModel::TDrivesModel(TSources aSources) : FSources(std::move(aSources))
{
    // Each source left empty gets its default, so one can be replaced without the others. Later
    // code calls all three without checking them.
    if (!FSources.Progress)
        FSources.Progress = [](const TScanner& aScanner) { return aScanner.Progress(); };
    if (!FSources.RecordCounts)
        FSources.RecordCounts = [](const TFileIndex& aRecord) { return CountBelowStart(aRecord); };
    if (!FSources.Seconds)
        FSources.Seconds = [] {
            // A steady clock, so elapsed seconds never go back when the wall clock is changed.
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

TDrivesModel::~TDrivesModel()
{
    // Only scanners of entries still in progress are stopped; finished scanners keep running their
    // course untouched.
    for (const auto& e : FEntries) {
        if (e->Info.Status == TScanItemStatus::isScanInProgress && e->Info.Scanner)
            e->Info.Scanner->Stop();
        if (e->OpenStop)
            e->OpenStop->store(true);
    }
}

bool TDrivesModel::Holds(const TDriveEntry* aEntry, const std::shared_ptr<std::atomic<bool>>& aStop) const
{
    // With aStop, the entry must still hold that same flag. Once SavedScanOpened resets OpenStop,
    // or another read replaced it, the old reader is no longer held.
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [&](const auto& e) { return e.get() == aEntry && (!aStop || e->OpenStop == aStop); });
}

TDriveEntry* TDrivesModel::Find(const std::string& aPath, const std::string& aSavedFrom) const
{
    // SavedFrom must match exactly (empty for entries made here), and the path by IsSamePath; the
    // first match wins.
    for (const auto& e : FEntries)
        if (e->Info.SavedFrom == aSavedFrom && IsSamePath(e->Info.Path, aPath))
            return e.get();
    return nullptr;
}

TDriveEntry* TDrivesModel::FindSavedScan(const std::string& aFile) const
{
    // Entries made here have an empty SavedFrom and are skipped.
    for (const auto& e : FEntries)
        if (!e->Info.SavedFrom.empty() && IsSamePath(e->Info.SavedFrom, aFile))
            return e.get();
    return nullptr;
}

TDriveEntry* TDrivesModel::AddDrive(const TDriveInfo& aDrive)
{
    // Compared with FPaths, which also holds added folders, so a drive whose path a folder already
    // took is refused.
    if (std::any_of(FPaths.begin(), FPaths.end(),
                    [&aDrive](const std::string& aListed) { return IsSamePath(aListed, aDrive.Path); }))
        return nullptr;
    // Entries are held through unique_ptr, so the pointers handed out stay valid when the vector
    // grows; they become invalid only when Remove erases the entry.
    auto entry = std::make_unique<TDriveEntry>();
    entry->Info.Path = aDrive.Path;
    entry->Info.DriveInfo = aDrive;
    FPaths.push_back(aDrive.Path);
    FEntries.push_back(std::move(entry));
    return FEntries.back().get();
}

TDriveEntry& TDrivesModel::AddFolder(const std::string& aPicked, TFolderAdded& aHow)
{
    // The resolved path is what is compared and stored, so two picks that resolve alike find the
    // same entry.
    const std::string path = ResolveLeadingFolders(aPicked);
    // Find with no SavedFrom searches only entries made here, so a saved scan of the same folder
    // does not count.
    if (TDriveEntry* listed = Find(path)) {
        aHow = listed->Info.DriveInfo ? TFolderAdded::faListedAsDrive : TFolderAdded::faListed;
        return *listed;
    }
    aHow = TFolderAdded::faNew;
    auto entry = std::make_unique<TDriveEntry>();
    entry->Info.Path = path;
    entry->PathText = path;
    FPaths.push_back(path);
    FEntries.push_back(std::move(entry));
    return *FEntries.back();
}

TDriveEntry& TDrivesModel::AddSavedScan(const std::string& aFile)
{
    auto entry = std::make_unique<TDriveEntry>();
    entry->Info.SavedFrom = aFile;
    // Starts in progress, so the entry shows busy and AnyScanning counts it; its path never enters
    // FPaths.
    entry->Info.Status = TScanItemStatus::isScanInProgress;
    entry->OpenStop = std::make_shared<std::atomic<bool>>(false);
    FEntries.push_back(std::move(entry));
    return *FEntries.back();
}

void TDrivesModel::SavedScanOpened(TDriveEntry& aEntry, TOpenedScan aOpened)
{
    // Dropping OpenStop ends the reading state: Holds with the old flag now fails, and IsSaved and
    // Cancel go by the record from here on.
    aEntry.OpenStop.reset();
    aEntry.BarText.clear();
    // The path shown is the scan's own start key, not the file's name.
    aEntry.Info.Path = aOpened.Scanner->StartKey();
    aEntry.Info.SavedOn = std::move(aOpened.Host);
    aEntry.RulesUnknown = !aOpened.Rules;
    aEntry.Info.RulesUnknown = aEntry.RulesUnknown;   // the results compare such a scan with nothing
    aEntry.Info.Scanner = std::move(aOpened.Scanner); // done: the next tick finishes the entry
    aEntry.PathText = aEntry.Info.Path;
}

// Saved scans never put a path in FPaths, so removing one leaves FPaths alone. The path is found
// by plain string equality, not IsSamePath, and only its first copy is erased.
void TDrivesModel::Remove(const TDriveEntry* aEntry)
{
    // Exactly the path that was added leaves the list of known paths, so it can be added again.
    if (auto it = std::find(FPaths.begin(), FPaths.end(), aEntry->Info.Path);
        aEntry->Info.SavedFrom.empty() && it != FPaths.end())
        FPaths.erase(it);
    // Releases the record and with it our reference to its scanner and result.
    std::erase_if(FEntries, [aEntry](const auto& e) { return e.get() == aEntry; });
}

void TDrivesModel::StartScan(TDriveEntry& aEntry, std::shared_ptr<TScanner> aScanner)
{
    // Every per-scan field is reset after BeginScan, so no kept counts, growth, estimate or bar
    // text of the last scan carry over. ScanStart and DetailWritten share one clock reading.
    // ReturnToResults is kept, so a rescan asked for by the results screen still goes back there.
    BeginScan(aEntry.Info, std::move(aScanner));
    aEntry.ScanCounts.reset();
    aEntry.Growth.reset();
    aEntry.ScanStart = FSources.Seconds();
    aEntry.DetailWritten = aEntry.ScanStart;
    aEntry.Estimate = {};
    aEntry.BarText.clear();
    aEntry.Busy = {};
}

bool TDrivesModel::Cancel(TDriveEntry& aEntry)
{
    // While the file is read, only the stop flag is set, and the record's scan state is left
    // untouched.
    if (aEntry.OpenStop) {
        aEntry.OpenStop->store(true);
        return true;
    }
    // A scan made here is cancelled and will not take the user back to the results.
    CancelScan(aEntry.Info);
    aEntry.ReturnToResults = false;
    return false;
}

TDriveEntry* TDrivesModel::RescanTarget(const TScanItemInfo& aItem) const
{
    // Matches the path by exact string equality, unlike Find, and skips saved entries.
    if (ScanIsSaved(aItem))
        return nullptr;
    for (const auto& e : FEntries)
        if (e->Info.Path == aItem.Path && !ScanIsSaved(e->Info))
            return e.get();
    return nullptr;
}

TDriveEntry* TDrivesModel::Refreshed(const TScanItemInfo& aItem)
{
    TDriveEntry* entry = Find(aItem.Path, aItem.SavedFrom);
    if (!entry || entry->Info.Status != TScanItemStatus::isScanDone || !aItem.Scanner)
        return nullptr;
    // The whole scan's counts are read from the old scanner once, before it is replaced; later
    // refreshes keep these first counts.
    if (!entry->ScanCounts)
        entry->ScanCounts = FSources.Progress(*entry->Info.Scanner);
    // The growth since the kept scan moves by what the refresh found: the same moment, the new total.
    if (entry->Growth) {
        // The old scanner's start key is measured in both scanners. A size that is missing counts
        // as 0.
        const std::string& key = entry->Info.Scanner->StartKey();
        const std::int64_t before = entry->Info.Scanner->FolderSize(key).value_or(0);
        const std::int64_t now = aItem.Scanner->FolderSize(key).value_or(0);
        // If the folder was 100 before and is 130 now, Delta grows by 30; the sum goes through
        // SaturatedAdd.
        entry->Growth->Delta = SaturatedAdd(entry->Growth->Delta, now - before);
    }
    // The entry now shares the refreshed scanner with aItem.
    entry->Info.Scanner = aItem.Scanner;
    return entry;
}

void TDrivesModel::ForgetReturns()
{
    for (const auto& e : FEntries)
        e->ReturnToResults = false;
}

bool TDrivesModel::AnyScanning() const
{
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [](const auto& e) { return e->Info.Status == TScanItemStatus::isScanInProgress; });
}

TTickResult TDrivesModel::Tick(TDriveEntry& aEntry, bool& aDetailDue)
{
    // Reset first, so every result other than trBusyMoved reports false.
    aDetailDue = false;
    const TTickResult result = TickEntry(aEntry.Info);
    if (result == TTickResult::trBusyMoved) {
        aEntry.Busy.Bounce();
        // Last written at 10.0 s and now 10.3 s: 0.3 >= 0.25, so the line is due.
        aDetailDue = FSources.Seconds() - aEntry.DetailWritten >= kDetailRefreshSeconds;
    } else if (result == TTickResult::trScanFailed) {
        // A failed scan cancels any pending return to the results.
        aEntry.ReturnToResults = false;
    }
    return result;
}

TScanProgress TDrivesModel::ScanCounts(const TDriveEntry& aEntry) const
{
    // Without kept counts, the entry must have a scanner, which is dereferenced here.
    return aEntry.ScanCounts ? *aEntry.ScanCounts : FSources.Progress(*aEntry.Info.Scanner);
}

TScanProgress TDrivesModel::ShownCounts(TDriveEntry& aEntry) const
{
    TScanProgress counts = ScanCounts(aEntry);
    // The record is compared by pointer, so it is counted again only when the scanner hands out a
    // different record.
    const std::shared_ptr<const TFileIndex>& record = aEntry.Info.Scanner->Files();
    if (!record) {
        // No record: the cached counts are dropped and the walk's own figures are used.
        aEntry.CountedRecord.reset();
        return counts;
    }
    if (aEntry.CountedRecord != record) {
        aEntry.RecordCounts = FSources.RecordCounts(*record);
        aEntry.CountedRecord = record;
    }
    // Only files, folders and unreadable folders come from the record; the other figures stay as
    // ScanCounts gave them.
    counts.FFiles = aEntry.RecordCounts.Files;
    counts.FFolders = aEntry.RecordCounts.Folders;
    counts.FUnreadable = aEntry.RecordCounts.Unreadable;
    return counts;
}

TEntryDetail TDrivesModel::DetailOf(TDriveEntry& aEntry)
{
    TEntryDetail detail;
    const TScanItemInfo& info = aEntry.Info;
    std::uint64_t unreadable = 0;
    if (info.Scanner && info.Status == TScanItemStatus::isScanInProgress) {
        const double now = FSources.Seconds();
        // Stamps the refresh time that Tick measures the next refresh from.
        aEntry.DetailWritten = now;
        const TScanProgress progress = FSources.Progress(*info.Scanner);
        const TScanningTexts texts = ScanningTexts(progress, UsedSpaceToFind(info, info.Scanner->FileSizeLimit()),
                                                   now - aEntry.ScanStart, aEntry.Estimate);
        detail.Counts = texts.Detail;
        unreadable = progress.FUnreadable;
        aEntry.BarText = texts.BarText;
    } else if (info.Scanner && info.Status == TScanItemStatus::isScanDone) {
        // The warning has a place of its own, which the counts cannot push out of view.
        TScanProgress progress = ShownCounts(aEntry);
        // Unreadable folders come from the record when one was counted, or from the walk when no
        // counts were kept. After a refresh without a record, they come from the current scanner's
        // UnreadableFolders.
        unreadable =
            aEntry.CountedRecord || !aEntry.ScanCounts ? progress.FUnreadable : info.Scanner->UnreadableFolders();
        // Zeroed so the count texts leave unreadable folders out; the warning carries them.
        progress.FUnreadable = 0;
        // A folder with no folder below it: its files alone, not "in 0 folders".
        detail.Counts =
            aEntry.CountedRecord && progress.FFolders == 0 ? ScanFilesText(progress) : ScanCountsText(progress);
        detail.CountsShort = ScanFilesText(progress);
        detail.Growth = aEntry.Growth;
    }
    // Other states pass 0 here; the short warning is filled only for a non-zero count.
    detail.Warning = UnreadableText(unreadable);
    if (unreadable)
        detail.WarningShort = FormatCount(unreadable);
    // A scan that failed says why until the entry is scanned again.
    if (info.Scanner && info.Status == TScanItemStatus::isReadyForScan && info.Scanner->Failed())
        detail.Warning = ScanFailedText(info.Scanner->Failure());
    return detail;
}
