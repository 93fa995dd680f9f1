// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/ResultsModel.h"

#include "engine/history/ScanComparison.h"
#include "engine/results/FolderOnDisk.h"
#include "engine/scan/Scanner.h"
#include "platform/FolderListing.h"
#include "platform/LongPath.h"
#include "platform/MathUtil.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace {

bool EndsWithDelim(std::string_view aPath) { return !aPath.empty() && aPath.back() == kPathDelim; }

// A root keeps its separator: "/" on Linux, "C:\" on Windows (where the key drops it).
bool IsBareRoot(std::string_view aPath) { return aPath.size() == 1 && aPath[0] == kPathDelim; }

// The comparable form of a path for the collected list: no long-path prefix, no trailing separator.
std::string PlainPath(std::string_view aPath)
{
    std::string p = RemoveLongPathPrefix(aPath);
    // The trailing separator goes except on a bare root: "/a/" becomes "/a", "/" stays.
    if (EndsWithDelim(p) && !IsBareRoot(p))
        p.pop_back();
    return p;
}

// Biggest first; equal sizes by path, so that a list reads the same every time.
void SortBiggestFirst(std::vector<TResultEntry>& aEntries)
{
    // Ties go by Key, so entries of equal size always come in the same order.
    std::sort(aEntries.begin(), aEntries.end(), [](const TResultEntry& a, const TResultEntry& b) {
        return a.Value != b.Value ? a.Value > b.Value : a.Key < b.Key;
    });
}

std::int64_t SumOf(const std::vector<TResultEntry>& aEntries)
{
    std::int64_t sum = 0;
    for (const TResultEntry& entry : aEntries)
        sum = SaturatedAdd(sum, entry.Value);
    return sum;
}

// The length, or the space on the drive, of the file at aPath as the record holds it; nothing
// when the record has no such file.
std::optional<std::int64_t> RecordedFileWeight(const TFileIndex& aIndex, std::string_view aPath, bool aSpace)
{
    const std::string plain = PlainPath(aPath);
    // The file is found through its parent folder in the record, then by name among that folder's
    // entries.
    const std::optional<std::size_t> folder = aIndex.FindFolder(ComparableFolderKey(ParentFolderOf(plain, "")));
    if (!folder)
        return std::nullopt;
    const std::string name = LastPathComponent(plain);
    std::optional<std::int64_t> weight;
    const TWalkEntries& entries = aIndex.Entries();
    entries.VisitFolder(*folder, [&](TEntryPlace aPlace) {
        const TEntryBlock& block = entries.Block(aPlace.Block);
        // The first entry of that name decides, whatever its kind.
        if (!weight && block.Name(aPlace.At) == name)
            weight = aSpace ? block.Allocated(aPlace.At) : block.Size(aPlace.At);
    });
    return weight;
}

} // namespace

std::string ShortenLabel(std::string_view aText)
{
    constexpr std::size_t kMaxChars = 24;
    constexpr std::size_t kKeptChars = 21;
    // Counted in UTF-8 characters, so a prefix never splits one. Example: a 30-character label
    // keeps its first 21 characters and "...", 24 in all.
    if (CountUtf8Chars(aText) <= kMaxChars)
        return std::string(aText);
    return std::string(aText.substr(0, Utf8PrefixLength(aText, kKeptChars))) + "...";
}

std::vector<TResultEntry> TakeTopValues(const std::vector<TResultEntry>& aSortedCandidates, std::int64_t aFolderSize)
{
    std::vector<TResultEntry> level;
    std::int64_t taken = 0;
    for (const TResultEntry& candidate : aSortedCandidates) {
        // Past kMaxLevelFolders the loop only runs on; nothing more is taken.
        if (level.size() >= kMaxLevelFolders)
            continue;
        // The first four are always taken, a later one only when bigger than a sixth of what is
        // taken so far. Example: 100, 50, 30, 20, 10: the first four make 200, and 10 is not above
        // 33.3.
        if (level.size() < 4 || static_cast<double>(candidate.Value) > static_cast<double>(taken) / 6.0) {
            level.push_back(candidate);
            taken += candidate.Value;
        }
    }
    // Continuing the example with a folder of 300: the remainder is 100.
    const std::int64_t remainder = aFolderSize - taken;
    // The remainder becomes a slice with an empty key only when more than a sixth of the folder
    // (100 above 50 here); a folder size of 0 gives a negative remainder and no slice.
    if (static_cast<double>(remainder) > static_cast<double>(aFolderSize) / 6.0)
        level.push_back({std::string(), remainder});
    return level;
}

void TResultsModel::SetScan(std::shared_ptr<const TScanner> aScanner, std::string aRootPath)
{
    // Everything of the previous scan is cleared, except the remembered colours (FColors), which
    // carry over by key.
    FScanner = std::move(aScanner);
    FRootPath = std::move(aRootPath);
    FCurrentPath.clear();
    FCurrentLevel.clear();
    FRestFolders.clear();
    FUnnamedFiles = 0;
    FLevelColors.clear();
    FFiles.clear();
    FCollected.clear();
    FFolderListed = true;
}

// Without a scan the limit is 0, and AddFile still drops files of 0 bytes.
std::int64_t TResultsModel::FileSizeLimit() const { return FScanner ? FScanner->FileSizeLimit() : 0; }

std::optional<std::int64_t> TResultsModel::FolderSize(std::string_view aPath) const
{
    if (!FScanner)
        return std::nullopt;
    const std::string key = ComparableFolderKey(aPath);
    // A folder with a total in the scan returns it as it stands.
    if (const auto size = FScanner->FolderSize(key))
        return size;
    // A folder the scan listed and counted nothing in (emptied, or empty all along) is there: 0 B.
    return ListedEmpty(key) ? std::optional<std::int64_t>(0) : std::nullopt;
}

bool TResultsModel::ListedEmpty(const std::string& aKey) const
{
    const TFileIndex* index = Index();
    const std::optional<std::size_t> folder = index ? index->FindFolder(aKey) : std::nullopt;
    // Listed by the record but given no total by the scanner: the folder is there and holds
    // nothing counted.
    return folder && index->State(*folder) == TFolderState::fsListed && !FScanner->FolderSize(aKey);
}

bool TResultsModel::InRecord(const std::string& aKey) const
{
    const TFileIndex* index = Index();
    const std::optional<std::size_t> folder = index ? index->FindFolder(aKey) : std::nullopt;
    // Any state but gone counts as in the record, also left out or unread.
    return folder && index->State(*folder) != TFolderState::fsGone;
}

TFolderChange TResultsModel::Known(std::string_view aKey, TFolderChange aChange) const
{
    // The comparison says gone, but the record listed the folder empty: it is given a size of 0
    // now.
    if (!aChange.Now && aChange.Then && ListedEmpty(std::string(aKey)))
        aChange.Now = 0; // emptied, not gone: it lost all it had
    return aChange;
}

void TResultsModel::ShowFolder(const std::string& aPath)
{
    FCurrentPath = aPath;
    // The level is extracted first; the colours are given to what it holds.
    ExtractTopValues(aPath);
    AssignLevelColors();
}

void TResultsModel::ExtractTopValues(const std::string& aPath)
{
    // Each showing starts from nothing; ShowFiles and SubFolderCandidates may clear FFolderListed
    // again.
    FCurrentLevel.clear();
    FRestFolders.clear();
    FUnnamedFiles = 0;
    FFolderListed = true;
    FChangedSinceScan = false;
    // Files first: this fills FFiles and sets FFolderListed and FChangedSinceScan, which the steps
    // below use.
    ShowFiles(aPath);
    if (!FScanner)
        return;
    const std::string key = ComparableFolderKey(aPath);
    const std::optional<std::int64_t> folderSize = FScanner->FolderSize(key);
    // By growth only for a folder with a total; otherwise the level is by size.
    if (folderSize && ByGrowth()) {
        ExtractGrowth(key);
        return;
    }
    std::vector<TResultEntry> candidates = SubFolderCandidates(key);
    // A folder gone since the scan shows as empty rather than as one big remainder.
    if (!FFolderListed) {
        FFiles.clear();
        return;
    }
    SortBiggestFirst(candidates);
    // The chart is made of what is on show: the subfolders, the files, and what a saved scan
    // counted without naming it. A folder the scan counted nothing in has no remainder: what may
    // have come since is not the scan's.
    std::int64_t shown = 0;
    if (folderSize) {
        // Only a saved scan without its record of every file has bytes it counted without naming;
        // with a record every file has a row.
        FUnnamedFiles = FFromScanAlone && !Index() ? UnnamedFileBytes(key, *folderSize) : 0;
        // Without a total, shown stays 0 and TakeTopValues adds no remainder slice.
        shown = SaturatedAdd(SaturatedAdd(SumOf(candidates), SumOf(FFiles)), FUnnamedFiles);
    }
    FCurrentLevel = TakeTopValues(candidates, shown);
    // The level takes the biggest in order and may pass one over for a smaller one after it.
    for (TResultEntry& candidate : candidates)
        if (std::none_of(FCurrentLevel.begin(), FCurrentLevel.end(),
                         [&](const TResultEntry& aTaken) { return aTaken.Key == candidate.Key; }))
            FRestFolders.push_back(std::move(candidate));
}

std::vector<TResultEntry> TResultsModel::SubFolderCandidates(const std::string& aKey)
{
    std::vector<TResultEntry> candidates;
    const auto take = [&](std::string_view aName) {
        std::string subKey = ChildPath(aKey, aName);
        // A collected folder leaves the chart and the rest.
        if (IsCollected(subKey))
            return;
        if (const auto size = FScanner->FolderSize(subKey))
            candidates.push_back({std::move(subKey), *size});
        else if (FScanner->IsUnreadable(subKey) || ListedEmpty(subKey))
            candidates.push_back({std::move(subKey), 0}); // shown, though nothing in it was counted
    };
    // A live scan without a record of every file takes the sub-folders from the disk; a listing
    // that fails marks the folder as not listed.
    if (!FFromScanAlone && !Index()) {
        const bool listed =
            ListFolder(aKey, TListWhat::lwFolders, [&](std::string_view aName, std::int64_t) { take(aName); });
        FFolderListed = FFolderListed && listed;
        return candidates;
    }
    for (const auto& [name, total] : FScanner->Folders().SubFolders(aKey))
        take(name);
    // The unread folders that hold nothing counted are not in the totals.
    for (const TUnreadableFolder& folder : FScanner->UnreadableList())
        if (ParentFolderOf(folder.Key, "") == aKey && !FScanner->FolderSize(folder.Key))
            take(LastPathComponent(folder.Key));
    // Nor are the folders listed with nothing counted in them (those listed in part are above).
    if (const TFileIndex* index = Index())
        if (const auto folder = index->FindFolder(aKey))
            for (const std::uint32_t sub : index->SubFolders(*folder)) {
                const std::string subKey = ChildPath(aKey, index->FolderName(sub));
                // The listed sub-folders with no total and not unread: the unread ones came
                // through the list above.
                if (index->State(sub) == TFolderState::fsListed && !FScanner->FolderSize(subKey) &&
                    !FScanner->IsUnreadable(subKey))
                    take(index->FolderName(sub));
            }
    return candidates;
}

std::int64_t TResultsModel::UnnamedFileBytes(const std::string& aKey, std::int64_t aSize) const
{
    std::int64_t named = 0;
    // The named part is what the sub-folders and the largest files lying directly in the folder
    // add up to. Example: total 100, sub-folders 60, files 30: 10 unnamed; never below 0.
    for (const auto& [name, total] : FScanner->Folders().SubFolders(aKey))
        named = SaturatedAdd(named, total);
    for (const TLargeFile& file : FScanner->LargestFiles())
        if (ParentFolderOf(file.Path, "") == aKey)
            named = SaturatedAdd(named, file.Size);
    return std::max<std::int64_t>(0, aSize - named);
}

bool TResultsModel::IsUnreadable(const std::string& aKey) const
{
    return FScanner && FScanner->IsUnreadable(ComparableFolderKey(aKey));
}

// The level by growth: the subfolders that grew (and still exist), each as much as it grew.
void TResultsModel::ExtractGrowth(const std::string& aKey)
{
    std::vector<TResultEntry> grown;
    std::int64_t growth = 0;
    // Only sub-folders that still exist and grew, each by its growth; collected ones are passed
    // over.
    for (const auto& [name, change] : FComparison->SubFolderChanges(aKey)) {
        std::string subKey = ChildPath(aKey, name);
        if (!change.Now || change.Delta() <= 0 || IsCollected(subKey))
            continue;
        growth += change.Delta();
        grown.push_back({std::move(subKey), change.Delta()});
    }
    std::sort(grown.begin(), grown.end(), [](const TResultEntry& a, const TResultEntry& b) {
        return a.Value != b.Value ? a.Value > b.Value : a.Key < b.Key;
    });
    // The whole growth stands in for the folder's size, so the remainder slice is growth not shown
    // by the slices taken.
    FCurrentLevel = TakeTopValues(grown, growth);
}

void TResultsModel::SetComparison(std::shared_ptr<const TScanComparison> aComparison)
{
    FComparison = std::move(aComparison);
}

std::optional<TFolderChange> TResultsModel::ChangeOf(std::string_view aPath) const
{
    if (!FComparison)
        return std::nullopt;
    const std::string key = ComparableFolderKey(aPath);
    // A folder absent now but listed empty in the record is reported at 0 rather than gone.
    return Known(key, FComparison->Change(key));
}

std::vector<TResultEntry> TResultsModel::GoneSubFolders() const
{
    std::vector<TResultEntry> gone;
    if (!FComparison || FCurrentPath.empty())
        return gone;
    const std::string key = ComparableFolderKey(FCurrentPath);
    for (const auto& [name, total] : FComparison->GoneSubFolders(key)) {
        std::string subKey = ChildPath(key, name);
        // Only a folder the record no longer holds counts as gone here.
        if (!InRecord(subKey)) // one that is there (emptied, unread, left out) has a row of its own
            gone.push_back({std::move(subKey), total});
    }
    return gone;
}

std::vector<TListedItem> TResultsModel::OtherChanges() const
{
    std::vector<std::pair<std::int64_t, TListedItem>> changed;
    if (!FComparison || FCurrentPath.empty())
        return {};
    const std::string key = ComparableFolderKey(FCurrentPath);
    for (const auto& [name, then] : FComparison->SubFolderChanges(key)) {
        std::string subKey = ChildPath(key, name);
        const TFolderChange change = Known(subKey, then);
        const bool inLevel = std::any_of(FCurrentLevel.begin(), FCurrentLevel.end(),
                                         [&](const TResultEntry& aEntry) { return aEntry.Key == subKey; });
        // Only changed sub-folders that exist now, are not in the chart and are not collected.
        if (!change.Now || !change.Changed() || inLevel || IsCollected(subKey))
            continue;
        // The size as the rows weigh it (the change is always by length, as saved scans keep it).
        const std::int64_t size = FolderSize(subKey).value_or(*change.Now);
        changed.push_back({change.Delta(), {std::move(subKey), size, true}});
    }
    // Largest growth first, so shrunk folders, with a negative change, come last; ties by path.
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second.Path < b.second.Path;
    });
    std::vector<TListedItem> items;
    items.reserve(changed.size());
    for (auto& entry : changed)
        items.push_back(std::move(entry.second));
    return items;
}

std::vector<TListedItem> TResultsModel::RestOfFolder(bool aWithFileRows) const
{
    std::vector<TListedItem> rest;
    if (ByGrowth())
        return rest; // by growth the rows are the changes
    // The first files have rows of their own above the rest: not again in it.
    const std::size_t rows = aWithFileRows ? 0 : std::min(FFiles.size(), kMaxFileRows);
    const auto firstFile = FFiles.begin() + static_cast<std::ptrdiff_t>(rows);
    rest.reserve(FRestFolders.size() + static_cast<std::size_t>(FFiles.end() - firstFile) + 1);
    // Both lists are biggest first, equal sizes by path: merged, so is the rest.
    auto folder = FRestFolders.begin();
    auto file = firstFile;
    const auto before = [](const TResultEntry& a, const TResultEntry& b) {
        return a.Value != b.Value ? a.Value > b.Value : a.Key < b.Key;
    };
    while (folder != FRestFolders.end() || file != FFiles.end()) {
        // A folder is taken only when it sorts strictly before the file; on a tie the file comes
        // first.
        const bool takeFolder = file == FFiles.end() || (folder != FRestFolders.end() && before(*folder, *file));
        const TResultEntry& entry = takeFolder ? *folder++ : *file++;
        rest.push_back({entry.Key, entry.Value, takeFolder});
    }
    if (FUnnamedFiles > 0)
        rest.push_back({ComparableFolderKey(FCurrentPath), FUnnamedFiles, false, true});
    return rest;
}

std::int64_t TResultsModel::RestSize(bool aWithFileRows) const
{
    if (ByGrowth())
        return 0;
    std::int64_t files = 0;
    // The same files RestOfFolder lists: from kMaxFileRows on without file rows, otherwise from
    // the first.
    for (std::size_t i = aWithFileRows ? 0 : kMaxFileRows; i < FFiles.size(); ++i)
        files = SaturatedAdd(files, FFiles[i].Value);
    return SaturatedAdd(SaturatedAdd(SumOf(FRestFolders), files), FUnnamedFiles);
}

bool TResultsModel::RestHasMoreThanRows() const
{
    // By growth there is no rest at all.
    return !ByGrowth() && (!FRestFolders.empty() || FFiles.size() > kMaxFileRows || FUnnamedFiles > 0);
}

void TResultsModel::ShowFiles(const std::string& aPath)
{
    FFiles.clear();
    if (!FScanner)
        return; // no scan, nothing to show
    // The folder as it is listed on the disk; file keys built from it carry the prefix, which
    // PlainPath removes when collected items are compared.
    const std::string listed = AddLongPathPrefix(aPath);
    if (const TFileIndex* index = Index()) {
        // The scan's own record of the folder, so that the rows add up to its total; the disk
        // only tells whether it has changed since (a saved scan's tree is elsewhere).
        if (const auto folder = index->FindFolder(ComparableFolderKey(aPath))) {
            const TFolderOnDisk onDisk =
                FFromScanAlone ? TFolderOnDisk::fdSame : CompareWithScan(*index, *folder, listed);
            FChangedSinceScan = onDisk != TFolderOnDisk::fdSame;
            // Changed still shows the record's files; only a folder that can no longer be listed
            // shows none.
            FFolderListed = onDisk != TFolderOnDisk::fdGone; // a folder gone shows as empty
            if (FFolderListed)
                FilesFromIndex(*index, *folder, listed);
            SortBiggestFirst(FFiles);
            return;
        }
    }
    if (FFromScanAlone) {
        // A saved scan without its record of every file: its largest files that lie directly in
        // the folder.
        const std::string key = ComparableFolderKey(aPath);
        // Only files lying directly in the folder, not collected.
        for (const TLargeFile& file : FScanner->LargestFiles())
            if (ParentFolderOf(file.Path, "") == key && !IsCollected(file.Path))
                FFiles.push_back({file.Path, file.Size});
        SortBiggestFirst(FFiles);
        return;
    }
    // A listing that fails leaves the files found so far and marks the folder as not listed.
    const bool listedOk = ListFolder(
        listed, TListWhat::lwFiles, [&](std::string_view aName, std::int64_t aSize) { AddFile(listed, aName, aSize); });
    if (!listedOk)
        FFolderListed = false;
    SortBiggestFirst(FFiles);
}

// The record of every file, when the scan keeps one; null otherwise.
const TFileIndex* TResultsModel::Index() const { return FScanner ? FScanner->Files().get() : nullptr; }

std::optional<TResultsModel::TRecordFolder> TResultsModel::RecordFolder(std::string_view aPath) const
{
    std::shared_ptr<const TFileIndex> index = FScanner ? FScanner->Files() : nullptr;
    if (!index)
        return std::nullopt;
    // A path the record does not hold gives folder number 0.
    const std::size_t folder = index->FindFolder(ComparableFolderKey(aPath)).value_or(0);
    // The record travels with its folder number, so it stays alive while the caller holds it.
    return TRecordFolder{std::move(index), folder,
                         FScanner->MeasuresDiskUsage() ? TWeigh::wDiskUsage : TWeigh::wLength};
}

std::optional<TTreeCount> TResultsModel::CountsOf(std::string_view aPath) const
{
    const std::shared_ptr<const TFileIndex> index = FScanner ? FScanner->Files() : nullptr;
    if (!index)
        return std::nullopt;
    // Counts are made once for each record, and made again only when the scan's record is another
    // one.
    if (FCountsOf != index) {
        FCounts = CountBelowEachFolder(*index);
        FCountsOf = index;
    }
    const std::optional<std::size_t> folder = index->FindFolder(ComparableFolderKey(aPath));
    // Counts only for a folder the record listed.
    if (!folder || index->State(*folder) != TFolderState::fsListed)
        return std::nullopt;
    return FCounts[*folder];
}

std::uint64_t TResultsModel::UnreadableAtOrBelow(std::string_view aPath) const
{
    // No unread folders in the scan: nothing to count.
    if (!FScanner || FScanner->UnreadableFolders() == 0)
        return 0;
    if (const std::optional<TTreeCount> counts = CountsOf(aPath))
        return counts->Unreadable;
    // No record of every file (or a folder it did not list): the scan's list of them.
    const std::string key = ComparableFolderKey(aPath);
    // At the root every unread folder lies below.
    if (IsRoot(key))
        return FScanner->UnreadableFolders();
    std::uint64_t count = 0;
    // Each unread folder at or below the key counts once.
    for (const TUnreadableFolder& folder : FScanner->UnreadableList(FScanner->UnreadableFolders()))
        if (folder.Key == key || KeyLiesBelow(folder.Key, key))
            ++count;
    return count;
}

void TResultsModel::FilesFromIndex(const TFileIndex& aIndex, std::size_t aFolder, const std::string& aFolderPath)
{
    const bool space = FScanner->MeasuresDiskUsage();
    const TWalkEntries& entries = aIndex.Entries();
    entries.VisitFolder(aFolder, [&](TEntryPlace aPlace) {
        const TEntryBlock& block = entries.Block(aPlace.Block);
        // Only regular files get a row.
        if (block.Kind(aPlace.At) != TEntryKind::ekFile)
            return; // links and special files count nothing
        AddFile(aFolderPath, block.Name(aPlace.At), space ? block.Allocated(aPlace.At) : block.Size(aPlace.At));
    });
}

bool TResultsModel::AddFile(const std::string& aFolderPath, std::string_view aName, std::int64_t aSize)
{
    // Files at or below the size limit get no row; the result is true every time.
    if (aSize <= FileSizeLimit())
        return true;
    std::string key = ChildPath(aFolderPath, aName);
    if (!IsCollected(key))
        FFiles.push_back({std::move(key), aSize});
    return true;
}

bool TResultsModel::IsCollected(std::string_view aPath) const
{
    if (FCollected.empty())
        return false;
    // Compared in plain form, so a long-path prefix or a trailing separator never makes two paths
    // differ.
    const std::string asked = PlainPath(aPath);
    return std::any_of(FCollected.begin(), FCollected.end(),
                       [&](const TCollectedItem& aItem) { return PlainPath(aItem.Path) == asked; });
}

std::int64_t TResultsModel::GetCollectedSize() const
{
    std::vector<std::string> folders;
    for (const TCollectedItem& item : FCollected)
        if (item.IsFolder)
            folders.push_back(PlainPath(item.Path));
    std::int64_t total = 0;
    for (const TCollectedItem& item : FCollected) {
        const std::string plain = PlainPath(item.Path);
        // Items inside a collected folder are not added again. Example: "/a" at 100 and "/a/b" at
        // 40 make 100, not 140.
        const bool inside = std::any_of(folders.begin(), folders.end(),
                                        [&](const std::string& aFolder) { return KeyLiesBelow(plain, aFolder); });
        if (!inside)
            total += item.SpaceUsed;
    }
    return total;
}

bool TResultsModel::Collect(const TCollectedItem& aItem)
{
    // A path already collected, in any spelling PlainPath makes equal, is refused.
    if (IsCollected(aItem.Path))
        return false;
    // Biggest first, equal sizes by path.
    const auto at = std::upper_bound(
        FCollected.begin(), FCollected.end(), aItem, [](const TCollectedItem& a, const TCollectedItem& b) {
            return a.SpaceUsed != b.SpaceUsed ? a.SpaceUsed > b.SpaceUsed : a.Path < b.Path;
        });
    FCollected.insert(at, aItem);
    return true;
}

bool TResultsModel::Uncollect(std::string_view aPath)
{
    const std::string plain = PlainPath(aPath);
    // The first item equal in plain form is removed, at most one.
    const auto it = std::find_if(FCollected.begin(), FCollected.end(),
                                 [&](const TCollectedItem& aItem) { return PlainPath(aItem.Path) == plain; });
    if (it == FCollected.end())
        return false;
    FCollected.erase(it);
    return true;
}

std::vector<TListedItem> TResultsModel::LeftOutHere() const
{
    std::vector<TListedItem> leftOut;
    const TFileIndex* index = Index();
    const std::optional<std::size_t> folder =
        index && !FCurrentPath.empty() ? index->FindFolder(ComparableFolderKey(FCurrentPath)) : std::nullopt;
    if (!folder)
        return leftOut;
    const std::string key = ComparableFolderKey(FCurrentPath);
    for (const std::uint32_t sub : index->SubFolders(*folder))
        if (index->State(sub) == TFolderState::fsExcluded)
            leftOut.push_back({ChildPath(key, index->FolderName(sub)), 0, true});
    // Left-out folders first, then entries, each group sorted by path on its own.
    const auto folders = static_cast<std::ptrdiff_t>(leftOut.size());
    if (index->LeavesOut(*folder)) {
        const TWalkEntries& entries = index->Entries();
        entries.VisitFolder(*folder, [&](TEntryPlace aPlace) {
            const TEntryBlock& block = entries.Block(aPlace.Block);
            if (block.Kind(aPlace.At) == TEntryKind::ekExcluded)
                leftOut.push_back({ChildPath(key, block.Name(aPlace.At)), 0, false});
        });
    }
    const auto byPath = [](const TListedItem& a, const TListedItem& b) { return a.Path < b.Path; };
    std::sort(leftOut.begin(), leftOut.begin() + folders, byPath);
    std::sort(leftOut.begin() + folders, leftOut.end(), byPath);
    return leftOut;
}

bool TResultsModel::WeighsBySpace() const { return FScanner && FScanner->MeasuresDiskUsage(); }

void TResultsModel::ReweighCollected()
{
    const TFileIndex* index = Index();
    const bool space = WeighsBySpace();
    for (TCollectedItem& item : FCollected) {
        // A folder by its total; a file by the record, when one is held. An item with no weight
        // keeps its old one.
        const std::optional<std::int64_t> weight = item.IsFolder ? FolderSize(item.Path)
            : index                                              ? RecordedFileWeight(*index, item.Path, space)
                                                                 : std::nullopt;
        if (weight)
            item.SpaceUsed = *weight;
    }
    // Sizes may have changed, so the list is sorted again into its order.
    std::stable_sort(FCollected.begin(), FCollected.end(), [](const TCollectedItem& a, const TCollectedItem& b) {
        return a.SpaceUsed != b.SpaceUsed ? a.SpaceUsed > b.SpaceUsed : a.Path < b.Path;
    });
}

void TResultsModel::AssignLevelColors()
{
    const std::size_t count = FCurrentLevel.size();
    // Every slot starts at the remainder's colour; the remainder, with an empty key, keeps it.
    FLevelColors.assign(count, kRemainderColor);
    std::vector<bool> taken(std::size(kChartColors), false);
    const auto slotOf = [](std::uint32_t aColor) {
        // A colour not in the palette gives the palette's size, which is no slot.
        return static_cast<std::size_t>(std::find(std::begin(kChartColors), std::end(kChartColors), aColor) -
                                        std::begin(kChartColors));
    };
    // Remembered colours first, biggest entry first, each kept once.
    std::vector<std::size_t> newcomers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& key = FCurrentLevel[i].Key;
        if (key.empty())
            continue; // the remainder
        const auto it = FColors.find(key);
        const std::size_t slot = it == FColors.end() ? std::size(kChartColors) : slotOf(it->second);
        // A remembered colour is kept only when no bigger entry of this level has already taken
        // it; otherwise the entry is given another.
        if (slot < taken.size() && !taken[slot]) {
            taken[slot] = true;
            FLevelColors[i] = it->second;
        } else {
            newcomers.push_back(i);
        }
    }
    // Then every other entry the first free colour; one seen for the first time keeps it.
    std::size_t next = 0;
    for (const std::size_t i : newcomers) {
        // The first free palette colour; once every colour is taken, the entry's position modulo
        // the palette size picks one, and colours repeat.
        while (next < taken.size() && taken[next])
            ++next;
        const std::uint32_t color = kChartColors[next < taken.size() ? next : i % std::size(kChartColors)];
        if (next < taken.size())
            taken[next] = true;
        FLevelColors[i] = color;
        // Only a key seen for the first time has its colour remembered; one that lost its colour
        // keeps its old memory.
        FColors.try_emplace(FCurrentLevel[i].Key, color);
    }
}

bool TResultsModel::IsCollectedOrBelow(std::string_view aPath) const
{
    if (FCollected.empty())
        return false;
    const std::string plain = PlainPath(aPath);
    return std::any_of(FCollected.begin(), FCollected.end(), [&](const TCollectedItem& aItem) {
        const std::string collected = PlainPath(aItem.Path);
        // Equal to a collected item, or inside a collected folder.
        return collected == plain || (aItem.IsFolder && KeyLiesBelow(plain, collected));
    });
}

std::vector<TListedItem> TResultsModel::LargestFiles() const
{
    std::vector<TListedItem> files;
    if (!FScanner)
        return files;
    std::vector<std::string> folders;
    for (const TCollectedItem& item : FCollected)
        if (item.IsFolder)
            folders.push_back(PlainPath(item.Path));
    for (const TLargeFile& file : FScanner->LargestFiles()) {
        const std::string plain = PlainPath(file.Path);
        // A largest file is left out when collected itself or lying inside a collected folder.
        const bool collected = IsCollected(plain) ||
            std::any_of(folders.begin(), folders.end(),
                        [&](const std::string& aFolder) { return KeyLiesBelow(plain, aFolder); });
        if (!collected)
            files.push_back({file.Path, file.Size, false});
    }
    return files;
}

std::vector<TPathCrumb> TResultsModel::Crumbs(const std::string& aPath) const
{
    std::vector<TPathCrumb> crumbs;
    if (FRootPath.empty() || aPath.empty())
        return crumbs;
    const std::string rootKey = ComparableFolderKey(FRootPath);
    const std::string key = ComparableFolderKey(aPath);
    // The root itself has no crumbs.
    if (key == rootKey)
        return crumbs;
    // Only a folder below the root has crumbs.
    const std::string rootPlain = PlainPath(rootKey);
    const std::string plain = PlainPath(key);
    if (!KeyLiesBelow(plain, rootPlain))
        return crumbs;
    // Example: root "/home", path "/home/a/b" gives ("a", "/home/a") and ("b", "/home/a/b").
    std::string accumulated = rootKey;
    std::size_t pos = rootKey.size();
    while (pos < key.size()) {
        std::size_t next = key.find(kPathDelim, pos);
        if (next == std::string::npos)
            next = key.size();
        // An empty part, such as the separator right after the root, gives no crumb.
        if (next > pos) {
            const std::string part = key.substr(pos, next - pos);
            accumulated = ChildPath(accumulated, part);
            crumbs.push_back({part, accumulated});
        }
        pos = next + 1;
    }
    return crumbs;
}

std::string TResultsModel::NearestCountedFolder(const std::string& aPath) const
{
    const std::string root = PlainPath(ComparableFolderKey(FRootPath));
    std::string path = aPath;
    // Up from aPath, at or below the scan's root, to the first folder with a size; the file-system
    // root ends the climb.
    while (!path.empty() && !IsRoot(path) && KeyLiesBelow(PlainPath(ComparableFolderKey(path)), root)) {
        if (FolderSize(path))
            return path;
        std::string parent = ParentFolderOf(path, "");
        // A parent equal to the path would loop endlessly.
        if (parent == path)
            break;
        path = std::move(parent);
    }
    // No counted folder on the way: the scan's root.
    return FRootPath;
}

std::optional<std::string> TResultsModel::ParentFolder() const
{
    if (FCurrentPath.empty() || IsRoot(FCurrentPath))
        return std::nullopt;
    const std::string key = ComparableFolderKey(FCurrentPath);
    // A folder not below the scan's root, the root included, has no parent to go to.
    if (!KeyLiesBelow(PlainPath(key), PlainPath(ComparableFolderKey(FRootPath))))
        return std::nullopt;
    const auto slash = key.rfind(kPathDelim);
    if (slash == std::string::npos)
        return std::nullopt;
    std::string parent = key.substr(0, slash);
    // Examples: "/a/b" gives "/a"; "/a" gives "" and so "/"; "C:\x" gives "C:" and so "C:\".
    if (parent.empty() || parent.back() == ':')
        parent += kPathDelim; // the file-system root ("/") or a drive root ("C:\")
    return ComparableFolderKey(parent);
}
