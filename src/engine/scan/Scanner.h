// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner: walks one folder tree on its own thread into the bytes that lie in and below every
// folder, answered by folder key. See Scan() for the contract.
#pragma once

#include "engine/scan/FileIndex.h"
#include "engine/scan/ScanRules.h"
#include "platform/FolderWalk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The folder totals of a walk, kept as a tree of names (a folder's key is built only when asked
// for), with a hash index so that a total is found from its key in one probe and a comparison
// of the key's names. Folder key: the folder's path, no trailing separator; "/" for the root.
class TFolderTree {
public:
    using TVisitor = std::function<void(std::string_view aKey, std::int64_t aTotal)>;

    // The total of aKey, or nothing when no counted file lies in or below that folder.
    std::optional<std::int64_t> FolderSize(std::string_view aKey) const;
    // How many folders have a total (those above the start included).
    std::size_t FolderCount() const { return FEntries.size() + FAbove.size(); }
    bool Empty() const { return FEntries.empty(); }
    // Every folder with its total: the folders above the start from the top down, then the start
    // and the folders below it depth-first, each before the folders in it, sub-folders in the byte
    // order of their names.
    void VisitFolders(const TVisitor& aVisit) const;
    // The folders directly in aKey that have a total, as (name, total), in no particular order.
    std::vector<std::pair<std::string_view, std::int64_t>> SubFolders(std::string_view aKey) const;
    // Some total reached the largest signed 64-bit value and stopped there.
    bool Saturated() const { return FSaturated; }

    // The tree as a list that can be kept and rebuilt (a saved scan): the start's key, the keys
    // above it (nearest first), and the folders at and below the start, [0] being the start and
    // every folder after the one it lies in. Parent: that folder's index, kNoParent for the start.
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
    struct TEntryView {
        std::uint32_t Parent = kNoParent;
        std::string_view Name; // empty for the start
        std::int64_t Total = 0;
        bool OwnFiles = false; // a counted file lies directly in it
    };
    struct TEntryRecord {
        std::uint32_t Parent = kNoParent;
        std::string Name;
        std::int64_t Total = 0;
        bool OwnFiles = false;
    };
    const std::string& StartKey() const { return FStartKey; }
    const std::vector<std::string>& KeysAbove() const { return FAbove; }
    std::size_t EntryCount() const { return FEntries.size(); }
    TEntryView Entry(std::size_t aIndex) const;
    // The tree rebuilt from such a list; nothing when the list is no tree: an entry whose parent
    // does not come before it, a start with a parent or a name, a folder below it whose name is
    // empty or holds a separator or a NUL, two folders of one name in one folder, a negative
    // total, or keys above without entries.
    static std::optional<TFolderTree> FromEntries(std::string aStartKey, std::vector<std::string> aKeysAbove,
                                                  std::vector<TEntryRecord> aEntries);
    // The same from aCount entries handed out one at a time (aEntry(0), aEntry(1), ...), so that a
    // caller that keeps them compactly need not build a list of records first; a view's name need
    // only live until the next call.
    static std::optional<TFolderTree> FromEntries(std::string aStartKey, std::vector<std::string> aKeysAbove,
                                                  std::size_t aCount,
                                                  const std::function<TEntryView(std::size_t)>& aEntry);

private:
    friend TFolderTree BuildFolderTree(TFolderWalk& aWalk, const std::string& aStartKey,
                                       const std::vector<std::string>& aKeysAbove);
    friend TFolderTree SpliceFolderTree(const TFolderTree& aOld, const std::string& aStartKey,
                                        const std::vector<std::string>& aKeysAbove, std::string_view aFolderKey,
                                        TFolderWalk& aWalk);
    static constexpr std::uint32_t kNone = kNoParent;
    struct TEntry {
        std::uint64_t FHash = 0;
        std::int64_t FTotal = 0;
        std::uint32_t FParent = kNone;
        std::uint32_t FFirstChild = kNone;
        std::uint32_t FNextSibling = kNone;
        bool FOwnFiles = false; // a counted file lies directly in it
        std::string FName;
    };
    // Every folder's total and whether something counted lies in or below it, summed bottom-up.
    struct TWalkSums {
        std::vector<std::int64_t> FTotals;
        std::vector<char> FCounted;
        std::size_t FEntries = 0; // folders with something counted
        bool Counted() const { return !FCounted.empty() && FCounted[0]; }
    };
    static TWalkSums SumWalk(const TFolderWalk& aWalk);
    // Adds an entry below aParent (kNone: the start) and returns its index.
    std::uint32_t AddEntry(std::uint32_t aParent, std::string aName, std::int64_t aTotal, bool aOwnFiles);
    // Adds the folders of aWalk that hold something counted, its start as aName below aParent
    // (kNone: as the start of the tree); the names are moved out of aWalk.
    void AddWalk(TFolderWalk& aWalk, const TWalkSums& aSums, std::uint32_t aParent, std::string aName);
    // Builds the hash index once the entries are complete. False, with no index, when two entries
    // have the same key (the same parent and name): one key must find one total.
    bool Index();
    std::uint32_t Find(std::string_view aKey) const;
    bool KeyIs(std::uint32_t aIndex, std::string_view aKey) const;

    std::string FStartKey;
    std::vector<std::string> FAbove;   // nearest first; they carry the start's total
    std::vector<TEntry> FEntries;      // folders with a total, each after its parent; [0] is the start
    std::vector<std::uint32_t> FSlots; // open-addressed hash index into FEntries (size a power of 2)
    bool FSaturated = false;
};

// What a scan has found so far: files, folders listed, bytes counted, unreadable folders.
using TScanProgress = TWalkProgress::TCounts;

// A folder that a scan could not read, wholly or in part, and why: the system's text for the
// error ("Permission denied"), or kUnreadableWhenSaved for a saved scan's folder marked so.
struct TUnreadableFolder {
    std::string Key;
    std::string Reason;
    bool operator==(const TUnreadableFolder&) const = default;
};

// The reason of a folder that a saved scan marks as unread (it is shown translated).
inline constexpr const char* kUnreadableWhenSaved = "unreadable when the scan was saved";

// One of the biggest files of a scan: its full path (the start's key, then its names as listed)
// and its size.
struct TLargeFile {
    std::string Path;
    std::int64_t Size = 0;
    bool operator==(const TLargeFile&) const = default;
};

class TScanner : public std::enable_shared_from_this<TScanner> {
public:
    // Scanners are shared: the scanning thread holds its own reference, so a scanner dropped by
    // its owner is freed only after its thread has ended.
    static std::shared_ptr<TScanner> Create();
    // How many of the biggest files a scan keeps unless told otherwise.
    static constexpr std::size_t kLargestFiles = 1000;
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    // Starts the walk of aPath on a new thread and returns at once. A file counts only if its size
    // is greater than aFileSizeLimit. One scan per scanner: a second call does nothing.
    // When the walk is over, every folder in or below aPath that holds a counted file has a key
    // whose value is the sum of its own counted files and its sub-folders' values; every folder
    // above aPath up to the mount point that holds it carries aPath's total. Links are not
    // followed (the path itself is resolved as the system resolves it: a trailing separator
    // follows a link) and other mounted file systems are not entered; a start that is a link, or
    // is no folder, gives no totals. A relative aPath is keyed as an absolute one. The scan also
    // keeps its aLargestFiles biggest counted files (LargestFiles).
    void Scan(const std::string& aPath, std::int64_t aFileSizeLimit, std::size_t aLargestFiles = kLargestFiles);
    // Before Scan: measure by the space files take on the drive instead of their length, as du
    // does by default (engine/scan/DiskUsage.h): totals, the size limit and the biggest files.
    void MeasureDiskUsage() { FDiskUsage = true; }
    bool MeasuresDiskUsage() const { return FDiskUsage; }
    // Before Scan: keep at most aRule.MemoryBudget bytes of the record of every file in memory
    // and write the rest to a scratch file in aRule.Folder, for a tree whose record would not fit
    // (an export of a very large tree). Reading such a record back is slower.
    void SpillFiles(TEntrySpillRule aRule) { FSpill = std::move(aRule); }
    // Before Scan: leave out what aRules in force leave out (engine/scan/ScanRules.h). A scan whose
    // rules leave out its start itself is refused: it fails with sfStartExcluded.
    void SetRules(TScanRules aRules) { FRules = std::move(aRules); }
    // The rules the scan applies (a refresh: its scan's), and their fingerprint.
    const TScanRules& Rules() const { return FRules; }
    std::uint64_t RulesFingerprint() const { return FRules.Fingerprint(); }
    // Requests a stop and returns at once; ScanDone() then never becomes true, also when the stop
    // comes before Scan. A stop that meets the very end of a walk finds it finished.
    void Stop();
    // True once the walk ended without a stop request (acquire); only then read the result.
    bool ScanDone() const { return FScanDone.load(std::memory_order_acquire); }
    // True once a walk ended without its result: the process ran out of file descriptors, of
    // memory or of threads, or no thread could be started for it. ScanDone() then never becomes
    // true; Failure() says why (sfStartExcluded: the rules leave out the start itself, see SetRules;
    // sfWayBarred: a refresh found its way down to the folder barred, see Refresh).
    bool Failed() const { return FFailed.load(std::memory_order_acquire); }
    enum class TFailure : std::uint8_t {
        sfNone,
        sfNoDescriptors,
        sfNoMemory,
        sfNoThread,
        sfStartExcluded,
        sfWayBarred
    };
    // Why a scan failed, once Failed() is true (sfNone before).
    TFailure Failure() const { return Failed() ? FFailure : TFailure::sfNone; }
    // What barred a refresh that failed with sfWayBarred: what stands there (a link, no folder,
    // nothing, another file system, a folder that cannot be opened), the key of the place, and for
    // a folder that cannot be opened the system's text. Empty (wbNone) for any other scan.
    struct TWayBarred {
        TWayBar Bar = TWayBar::wbNone;
        std::string Key;
        std::string Reason;
        bool operator==(const TWayBarred&) const = default;
    };
    const TWayBarred& WayBarred() const
    {
        static const TWayBarred none;
        return Failure() == TFailure::sfWayBarred ? FWayBarred : none;
    }

    // For tests: the faults the system can cause, made to happen to the scans started next.
    enum class TInjectedFault : std::uint8_t { ifNone, ifNoThread, ifWalkThrows };
    static void InjectFault(TInjectedFault aFault);

    // The total of one folder key of a finished scan, or nothing when the scan counted nothing in
    // that folder. This is the look-up that views use.
    std::optional<std::int64_t> FolderSize(std::string_view aKey) const;
    // The whole result of a finished scan (empty before).
    const TFolderTree& Folders() const { return FFolders; }
    std::size_t FolderCount() const { return FFolders.FolderCount(); }
    // Folders below the start that could not be read (wholly or in part) in a finished scan: the
    // totals are lower bounds when this is not 0.
    std::uint64_t UnreadableFolders() const { return FUnreadable; }
    // How many of them UnreadableList gives unless told otherwise.
    static constexpr std::size_t kUnreadableKept = 1000;
    // Those folders with their reasons, the first aMost by key (byte order), after ScanDone (empty
    // before). A scan knows every one of them; a saved scan only those its file names (then
    // fewer than UnreadableFolders() may be known).
    std::vector<TUnreadableFolder> UnreadableList(std::size_t aMost = kUnreadableKept) const;
    // Whether the folder key aKey is one of them (any of them, not only the first aMost).
    bool IsUnreadable(std::string_view aKey) const;
    std::int64_t FileSizeLimit() const { return FFileSizeLimit; }
    // When Scan was called, in seconds since 1970-01-01 00:00 UTC (0 before); a refresh keeps its
    // scan's. A scan saved to the history is stamped later than this, an earlier one before.
    std::int64_t StartedAt() const { return FStartedAt; }
    // The key of the folder a finished scan started from (empty before).
    const std::string& StartKey() const { return FStartKey; }
    // The biggest counted files of a finished scan (empty before), biggest first, equal sizes
    // nearer the start first (fewer folders down), then in the byte order of their paths (so that
    // ties cost nothing on deep trees); as many as Scan was told to keep, or fewer when the tree
    // holds fewer. A file with several names (hard links) is here once per name, as the totals
    // count it.
    const std::vector<TLargeFile>& LargestFiles() const { return FLargest; }
    // Every folder and entry a finished scan met below its start (nullptr before); a saved scan
    // has the one its file gives (if it was not too big to keep); a refresh has its scan's with
    // the folder walked again put in.
    const std::shared_ptr<const TFileIndex>& Files() const { return FFiles; }

    // What the walk has found so far; any thread may ask at any time, without waiting for the
    // walk. The figures only grow; once the scan is done they are its final counts.
    TScanProgress Progress() const { return FProgress.Counts(); }
    // The path of a folder being listed a moment ago (sampled); empty before the first sample.
    std::string FolderNow() const { return FProgress.FolderNow(); }

    // Rescans one folder of this finished scan: starts, on a new thread as Scan does, a walk of
    // aFolderKey alone (with this scan's size limit and rules) and returns at once the scanner
    // that receives the result; this scanner is not changed, so it may be read while the walk
    // runs. Once the new scanner is done, its result is this one with the folder's totals
    // replaced by what the walk found: folders in it that no longer hold a counted file have no
    // total, and the folder's ancestors (those above the start included) change by the
    // difference. A folder that has gone (or is now a link, or lies on another file system) has
    // no total. The walk goes down from the scan's start one name at a time, each opened in the
    // folder before it: when anything on the way above the folder is not what the scan found
    // there (a link, which is never followed, no folder, nothing, another file system than the
    // start's, or a folder that cannot be opened), nothing is walked and the refresh fails with
    // sfWayBarred (WayBarred says what and where): the scan no longer holds that folder. LargestFiles drops the files that were in the folder and takes those found there
    // now, cut to the number Scan kept (files outside the folder that ranked below that number
    // are not known, so they do not come back). UnreadableFolders and UnreadableList: this scan's
    // outside the folder and the walk's inside it (the folder itself too when the walk cannot
    // read it). Progress and FolderNow tell of the walk of the folder.
    // Stop, Wait and Failed work as for Scan. Returns nullptr when this scan is not done, when
    // it had no folder to walk (its start was a link or no folder), or when aFolderKey is
    // neither the start nor a folder below it. Costs a walk of the folder and a copy of the
    // folder totals.
    std::shared_ptr<TScanner> Refresh(const std::string& aFolderKey) const;

    // A finished scan made before, or elsewhere, and read back (a saved scan): aFolders' totals
    // under aStartKey, its biggest files aLargest (in LargestFiles' order) and its counts
    // aCounts, as if a walk had found them; no walk runs. Refresh walks a folder of it here, as
    // it does for a scan. aStartedAt: when that scan was made. aUnreadable: the unread folders
    // it names (aCounts.FUnreadable counts them all). aFiles: its record of every file, if known.
    static std::shared_ptr<TScanner> FromResult(std::string aStartKey, TFolderTree aFolders,
                                                std::vector<TLargeFile> aLargest, const TScanProgress& aCounts,
                                                std::int64_t aFileSizeLimit, std::int64_t aStartedAt,
                                                std::vector<TUnreadableFolder> aUnreadable = {},
                                                std::shared_ptr<const TFileIndex> aFiles = {});

    // This finished scan measured by the space its files take on the drive (as MeasureDiskUsage
    // asks before a scan): its totals, its biggest files and their limit by allocated space, hard
    // links once, from its record of every file; no walk runs. It shares that record, its
    // unreadable folders and its moment. Nullptr when the scan is not done or kept no record;
    // the scan itself when it measures so already.
    std::shared_ptr<const TScanner> ByDiskUsage() const;

    // Blocks until the scanning thread is done with the walk, stopped or not (at once if Scan was
    // never called), and returns ScanDone(). For callers without an event loop.
    bool Wait() const;
    // True while no walk runs: before Scan, and once the scanning thread is done with the walk.
    bool Idle() const { return FFinished.load(std::memory_order_acquire); }

private:
    TScanner() = default;
    // The scanning thread: a walk of aPath (a scan), or with aBase, of the folder aPath of that
    // scan (a refresh).
    void Run(const std::string& aPath, const std::shared_ptr<const TScanner>& aBase);
    // The key of what Run walks and the path the walk opens (for a scan, the start's, which it
    // sets); false for a folder of a refresh that is not to be walked.
    bool WalkTarget(const std::string& aPath, bool aRefresh, std::string& aKey, std::string& aWalkPath,
                    std::vector<std::string>& aWayDown);
    // Whether the walk found something else on the way down to a refreshed folder (aWhat names
    // the run, aKey its folder); the run is then refused and logged, and nothing is taken.
    bool RefusedOnTheWay(const TFolderWalk& aWalk, const std::vector<std::string>& aWayDown, const char* aWhat,
                         const std::string& aKey);
    void TakeScan(TFolderWalk& aWalk);
    void TakeRefresh(const TScanner& aBase, const std::string& aFolderKey, TFolderWalk& aWalk);
    void TakeRefreshUnreadable(const TScanner& aBase, const std::string& aFolderKey, const TFolderWalk& aWalk);
    void Finish();
    // Ends a scan that cannot give a result: failed for aFailure, logged, idle.
    void Fail(TFailure aFailure);
    // Starts aRun on a thread of its own; false when none could be started.
    static bool StartThread(std::function<void()> aRun);

    std::int64_t FFileSizeLimit = 0;
    std::int64_t FStartedAt = 0;
    std::size_t FKeepLargest = kLargestFiles;
    bool FDiskUsage = false;
    std::atomic<bool> FScanDone{false};
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FFailed{false};
    TFailure FFailure = TFailure::sfNone; // written before FFailed is set (release)
    TWayBarred FWayBarred;                // the same
    std::uint64_t FStartDevice = 0;       // where a refresh's way starts (0: not known)
    bool FWalkThrows = false;             // a fault injected by a test, taken when the walk starts
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{true}; // no walk running
    // Set before the scanning thread starts (by Run for a scan, by Refresh for a refresh).
    std::string FStartKey;
    std::string FStartPath; // what the walk of the start opens (StartPathOf)
    std::vector<std::string> FAbove;
    bool FWalked = false; // the start was a folder and was walked
    TFolderTree FFolders;
    std::vector<TLargeFile> FLargest;
    std::shared_ptr<const TFileIndex> FFiles;
    TEntrySpillRule FSpill;
    TScanRules FRules;
    std::uint64_t FUnreadable = 0;
    std::vector<TUnreadableFolder> FUnreadableList; // sorted by key
    // What the walk itself found unreadable (sorted), for the log once the walk has ended.
    std::vector<TUnreadableFolder> FWalkUnreadable;
    TWalkProgress FProgress;
};

// The folder aOld of a scan of aStartKey (with aKeysAbove above it) with the totals of
// aFolderKey, the start or a folder below it, replaced by aWalk, a walk of that folder; see
// TScanner::Refresh. The names are moved out of aWalk. aOld when aFolderKey does not lie there.
TFolderTree SpliceFolderTree(const TFolderTree& aOld, const std::string& aStartKey,
                             const std::vector<std::string>& aKeysAbove, std::string_view aFolderKey,
                             TFolderWalk& aWalk);

// The names that lead from aStartKey down to aKey into aNames (none for aStartKey itself); false
// when aKey is neither aStartKey nor a folder below it.
bool NamesBelowStart(std::string_view aStartKey, std::string_view aKey, std::vector<std::string_view>& aNames);

// The biggest files of a finished walk as full paths below aStartKey, in the walk's order (apart
// for testing; call it before BuildFolderTree, which takes the names).
std::vector<TLargeFile> LargeFilesOf(const TFolderWalk& aWalk, const std::string& aStartKey);

// The folder totals of a finished walk (engine half of the scan, apart for testing): aStartKey is
// the key of the walk's start, aKeysAbove the folders above it that carry its total.
TFolderTree BuildFolderTree(TFolderWalk& aWalk, const std::string& aStartKey,
                            const std::vector<std::string>& aKeysAbove);
