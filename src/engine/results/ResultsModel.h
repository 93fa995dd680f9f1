// SPDX-License-Identifier: GPL-3.0-or-later
// What the results screen shows of one folder of a finished scan: the biggest subfolders with a
// remainder (the chart's slices), the biggest files lying in it, the colour memory of the
// folders, the collected items that the user set aside for deletion, and the path crumbs. Reads
// the scan through TScanner (its totals and its record of every file) and the disk only through
// the platform's folder listing.
#pragma once

#include "engine/files/IndexQueries.h"
#include "engine/scan/TreeCounts.h"

#include "platform/PathUtil.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TFileIndex;
class TScanComparison;
class TScanner;
struct TFolderChange;

// A folder (its key), a file (its full path) or the remainder (empty key), with its bytes.
struct TResultEntry {
    std::string Key;
    std::int64_t Value = 0;
    bool operator==(const TResultEntry&) const = default;
};

// A folder or a file of a list beyond the chart: the rest of a folder, or the largest files.
struct TListedItem {
    std::string Path; // a folder's key or a file's full path
    std::int64_t Size = 0;
    bool IsFolder = false;
    // The files of the folder Path that a saved scan counted without naming them (it keeps only
    // the largest files by name): one item for all of them, no file of that name.
    bool Unnamed = false;
    bool operator==(const TListedItem&) const = default;
};

// One item of the collected list.
struct TCollectedItem {
    std::string Path; // a folder's key or a file's full path
    std::int64_t SpaceUsed = 0;
    bool IsFolder = false;
    std::uint32_t Color = 0; // the colour its row had when it was collected
};

// One crumb of the path bar below the scan root: the folder's name and its key.
struct TPathCrumb {
    std::string Name;
    std::string Path;
};

inline constexpr std::size_t kMaxLevelFolders = 6;
inline constexpr std::size_t kMaxFileRows = 5;
inline constexpr std::uint32_t kChartColors[12] = {0xFF7799D6, 0xFFFFCF68, 0xFFFF7F47, 0xFF81CADB,
                                                   0xFF5E739E, 0xFF50AE96, 0xFFE63B41, 0xFFFFF390,
                                                   0xFF90EAD1, 0xFFA3A3A3, 0xFFFFFFC0, 0xFFE7E7E7};
inline constexpr std::uint32_t kRemainderColor = 0xFF696969;
inline constexpr std::uint32_t kFileColor = 0xFF808080;

// A text of more than 24 characters cut to its first 21 and "..."; characters are UTF-8 code
// points, so a name is never cut inside one.
std::string ShortenLabel(std::string_view aText);
// The level of a folder from its candidate subfolders (sorted biggest first) and its own total:
// four always, a fifth or sixth only above a sixth of what was taken, then the remainder (empty
// key) only if it is above a sixth of the folder.
std::vector<TResultEntry> TakeTopValues(const std::vector<TResultEntry>& aSortedCandidates, std::int64_t aFolderSize);

class TResultsModel {
public:
    // A new scan entry: the scan and its root path. Empties the current path and the collected
    // list; the colour memory is kept.
    void SetScan(std::shared_ptr<const TScanner> aScanner, std::string aRootPath);
    // Whether the folders and files on show come from the scan alone rather than from the disk:
    // for a scan of a tree that is not on this machine (a saved scan opened from a file), whose
    // folders cannot be listed. Files are then those of its record of every file, or, when its
    // file was too big to keep one, the scan's largest files that lie in the folder.
    void SetFromScanAlone(bool aFromScan) { FFromScanAlone = aFromScan; }
    bool FromScanAlone() const { return FFromScanAlone; }
    // The same scan with new totals (a folder of it scanned again): the root, the folder on show,
    // the collected list and the colours stay; call ShowFolder to see the new figures.
    void SetScanner(std::shared_ptr<const TScanner> aScanner) { FScanner = std::move(aScanner); }
    // After SetScanner with a scan weighed otherwise (by length or by space on the drive): each
    // collected item takes its weight in that scan, and the list is sorted again. An item the scan
    // does not know keeps the weight it had.
    void ReweighCollected();
    // Whether the scan on show weighs files by the space they take on the drive.
    bool WeighsBySpace() const;

    // One display of a folder: stores the path, then ExtractTopValues and the colours of the level.
    void ShowFolder(const std::string& aPath);
    // The level of a folder: its subfolders that have a total, and those that could not be read
    // (0 B when nothing in them was counted), collected ones left out, biggest first and equal
    // sizes by key, taken by TakeTopValues; the remainder is what the level leaves out of what is
    // on show (RestOfFolder): collected items are in neither. Lists the folder's files first
    // (ShowFiles), as they are part of the remainder.
    void ExtractTopValues(const std::string& aPath);
    void ShowFiles(const std::string& aPath);
    // The per-file step of ShowFiles; always answers true (the listing goes on).
    bool AddFile(const std::string& aFolderPath, std::string_view aName, std::int64_t aSize);

    // Whether aKey (any form of a folder's path) is a folder the scan could not read.
    bool IsUnreadable(const std::string& aKey) const;

    // Whether the collected list holds this path (any form of it; letter case counts).
    bool IsCollected(std::string_view aPath) const;
    // Whether the path is collected or lies in a collected folder (its space is counted there).
    bool IsCollectedOrBelow(std::string_view aPath) const;
    // What deleting the collected items would free: an item that lies inside a collected folder
    // is already part of that folder's size and is not counted again.
    std::int64_t GetCollectedSize() const;
    // Adds an item, keeping the list biggest first (equal sizes by path); false if its path is
    // already collected.
    bool Collect(const TCollectedItem& aItem);
    // Takes an item out of the list; false if it was not in it.
    bool Uncollect(std::string_view aPath);
    const std::vector<TCollectedItem>& Collected() const { return FCollected; }

    // The scan's total of a folder (any form of its path), if the scan counted anything in it; 0
    // for a folder its record holds as listed with nothing counted (emptied, or empty).
    std::optional<std::int64_t> FolderSize(std::string_view aPath) const;
    // Where a question to the scan's record of every file starts for a folder (any form of its
    // path): the record, the folder's number in it (the start for a path the record does not
    // hold) and how the scan weighs files. Nothing when the scan keeps no record.
    struct TRecordFolder {
        std::shared_ptr<const TFileIndex> Index;
        std::size_t Folder = 0;
        TWeigh Weigh = TWeigh::wLength;
    };
    std::optional<TRecordFolder> RecordFolder(std::string_view aPath) const;
    // The files and folders the scan met below a folder (any form of its path); nothing where
    // the scan keeps no record of its files or did not list that folder. Counted once per scan.
    std::optional<TTreeCount> CountsOf(std::string_view aPath) const;
    // The folders at or below a folder (any form of its path) that the scan could not read wholly
    // or in part: where this is not 0, the sizes shown there are lower bounds.
    std::uint64_t UnreadableAtOrBelow(std::string_view aPath) const;
    // The crumbs from the scan root to aPath, root excluded; empty when aPath is the root or lies
    // outside it.
    std::vector<TPathCrumb> Crumbs(const std::string& aPath) const;
    // The folder above the one on show, or nothing at the scan root (or before the first display).
    std::optional<std::string> ParentFolder() const;
    // aPath if the scan has a total for it, else its nearest ancestor that has one, else the root
    // (also for a path outside the scanned tree).
    std::string NearestCountedFolder(const std::string& aPath) const;
    bool IsRoot(std::string_view aPath) const
    {
        return !FRootPath.empty() && ComparableFolderKey(aPath) == ComparableFolderKey(FRootPath);
    }

    // A comparison with a saved scan of the same folder (null: none): rows can show their change,
    // and the level can be made of growth instead of size. Kept across folders.
    void SetComparison(std::shared_ptr<const TScanComparison> aComparison);
    const TScanComparison* Comparison() const { return FComparison.get(); }
    // The level made of the subfolders that grew, by how much they grew (needs a comparison).
    void SetByGrowth(bool aByGrowth) { FByGrowth = aByGrowth; }
    bool ByGrowth() const { return FByGrowth && FComparison; }
    // A folder's totals now and in the compared scan; nothing without a comparison.
    std::optional<TFolderChange> ChangeOf(std::string_view aPath) const;
    // Of the folder on show, with a comparison: the subfolders that had a total then and have
    // none now (key, old total), biggest first.
    std::vector<TResultEntry> GoneSubFolders() const;
    // By growth: the subfolders that changed and are not in the level, by their change, biggest
    // growth first (Size: the total now).
    std::vector<TListedItem> OtherChanges() const;

    const std::vector<TResultEntry>& CurrentLevel() const { return FCurrentLevel; }
    // The colours of the level's entries, never one twice: a folder keeps the colour it was given on
    // its first display wherever no other entry of the level has it already; otherwise it takes
    // the first chart colour free on this level, for this display. The remainder is grey.
    const std::vector<std::uint32_t>& LevelColors() const { return FLevelColors; }
    // The files lying directly in the folder on show, biggest first, equal sizes by path.
    const std::vector<TResultEntry>& Files() const { return FFiles; }
    // What the rows of the folder on show do not list (so that its rows never add up to more
    // than the folder): the subfolders the level leaves out and its files after the first
    // kMaxFileRows, biggest first, equal sizes by path, then for a saved scan the files it did not
    // name (Unnamed); collected items are not in it. The remainder slice, which stands for every
    // file as the chart has no slices of files, counts the files that have rows too
    // (aWithFileRows): so each way to the rest opens exactly what it counts.
    std::vector<TListedItem> RestOfFolder(bool aWithFileRows = false) const;
    // What RestOfFolder's items weigh together: the size of the rest's row (of the slice).
    std::int64_t RestSize(bool aWithFileRows = false) const;
    // Whether RestOfFolder holds anything: the rest then has a row of its own.
    bool RestHasMoreThanRows() const;
    // The folders and files directly in the folder on show that the scan's rules left out (Size
    // 0: nothing of them was counted), folders first, each by name.
    std::vector<TListedItem> LeftOutHere() const;
    // The biggest files the scan met in the whole tree, biggest first, without those collected or
    // lying in a collected folder.
    std::vector<TListedItem> LargestFiles() const;
    // False when the folder on show could not be listed (gone since the scan): it shows as empty.
    bool FolderListed() const { return FFolderListed; }
    // The folder on show is not on the disk as the scan recorded it (entries new, gone or of
    // another length, or the folder itself gone): only known where the scan kept every file.
    bool ChangedSinceScan() const { return FChangedSinceScan; }
    const std::string& CurrentPath() const { return FCurrentPath; }
    void ClearCurrentPath() { FCurrentPath.clear(); }
    const std::string& RootPath() const { return FRootPath; }
    const std::unordered_map<std::string, std::uint32_t>& Colors() const { return FColors; }
    std::int64_t FileSizeLimit() const;

private:
    void AssignLevelColors();
    void ExtractGrowth(const std::string& aKey);
    std::vector<TResultEntry> SubFolderCandidates(const std::string& aKey);
    // The scan's record of every file, when the folders on show come from it (not a saved scan).
    const TFileIndex* Index() const;
    // Whether the record holds the folder aKey as listed, with nothing counted in it.
    bool ListedEmpty(const std::string& aKey) const;
    // Whether the record holds the folder aKey as there when the scan came to it (listed or not).
    bool InRecord(const std::string& aKey) const;
    // aChange of the folder aKey, a folder that is there though empty counting 0 B now.
    TFolderChange Known(std::string_view aKey, TFolderChange aChange) const;
    void FilesFromIndex(const TFileIndex& aIndex, std::size_t aFolder, const std::string& aFolderPath);
    // A saved scan's bytes of files directly in the folder aKey (of total aSize) that it names
    // nowhere.
    std::int64_t UnnamedFileBytes(const std::string& aKey, std::int64_t aSize) const;

    std::shared_ptr<const TScanner> FScanner;
    std::string FRootPath;
    std::vector<TResultEntry> FCurrentLevel;
    std::vector<std::uint32_t> FLevelColors;
    std::vector<TResultEntry> FFiles;
    std::vector<TResultEntry> FRestFolders; // subfolders that the level leaves out
    std::int64_t FUnnamedFiles = 0;         // a saved scan's files of the folder it names nowhere
    std::string FCurrentPath;
    std::unordered_map<std::string, std::uint32_t> FColors;
    std::vector<TCollectedItem> FCollected;
    bool FFolderListed = true;
    bool FChangedSinceScan = false;
    std::shared_ptr<const TScanComparison> FComparison;
    bool FByGrowth = false;
    bool FFromScanAlone = false;
    // Every folder's counts, by its number in the record they were counted from.
    mutable std::shared_ptr<const TFileIndex> FCountsOf;
    mutable std::vector<TTreeCount> FCounts;
};
