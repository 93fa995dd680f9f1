// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner: walks one folder tree on its own thread into the bytes that lie in and below every
// folder, answered by folder key. See Scan() for the contract.
#pragma once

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

private:
    friend TFolderTree BuildFolderTree(TFolderWalk& aWalk, const std::string& aStartKey,
                                       const std::vector<std::string>& aKeysAbove);
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct TEntry {
        std::uint64_t FHash = 0;
        std::int64_t FTotal = 0;
        std::uint32_t FParent = kNone;
        std::uint32_t FFirstChild = kNone;
        std::uint32_t FNextSibling = kNone;
        std::string FName;
    };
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
    // Requests a stop and returns at once; ScanDone() then never becomes true, also when the stop
    // comes before Scan. A stop that meets the very end of a walk finds it finished.
    void Stop();
    // True once the walk ended without a stop request (acquire); only then read the result.
    bool ScanDone() const { return FScanDone.load(std::memory_order_acquire); }
    // True once a walk ended without its result because the process ran out of file descriptors;
    // ScanDone() then never becomes true.
    bool Failed() const { return FFailed.load(std::memory_order_acquire); }

    // The total of one folder key of a finished scan, or nothing when the scan counted nothing in
    // that folder. This is the look-up that views use.
    std::optional<std::int64_t> FolderSize(std::string_view aKey) const;
    // The whole result of a finished scan (empty before).
    const TFolderTree& Folders() const { return FFolders; }
    std::size_t FolderCount() const { return FFolders.FolderCount(); }
    // Folders below the start that could not be read (wholly or in part) in a finished scan: the
    // totals are lower bounds when this is not 0.
    std::uint64_t UnreadableFolders() const { return FUnreadable; }
    std::int64_t FileSizeLimit() const { return FFileSizeLimit; }
    // The biggest counted files of a finished scan (empty before), biggest first, equal sizes in
    // the byte order of their paths; as many as Scan was told to keep, or fewer when the tree
    // holds fewer. A file with several names (hard links) is here once per name, as the totals
    // count it.
    const std::vector<TLargeFile>& LargestFiles() const { return FLargest; }

    // What the walk has found so far; any thread may ask at any time, without waiting for the
    // walk. The figures only grow; once the scan is done they are its final counts.
    TScanProgress Progress() const { return FProgress.Counts(); }
    // The path of a folder being listed a moment ago (sampled); empty before the first sample.
    std::string FolderNow() const { return FProgress.FolderNow(); }

    // Blocks until the scanning thread is done with the walk, stopped or not (at once if Scan was
    // never called), and returns ScanDone(). For callers without an event loop.
    bool Wait() const;
    // True while no walk runs: before Scan, and once the scanning thread is done with the walk.
    bool Idle() const { return FFinished.load(std::memory_order_acquire); }

private:
    TScanner() = default;
    void Run(const std::string& aPath);
    void Finish();

    std::int64_t FFileSizeLimit = 0;
    std::size_t FKeepLargest = kLargestFiles;
    std::atomic<bool> FScanDone{false};
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FFailed{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{true}; // no walk running
    TFolderTree FFolders;
    std::vector<TLargeFile> FLargest;
    std::uint64_t FUnreadable = 0;
    TWalkProgress FProgress;
};

// The biggest files of a finished walk as full paths below aStartKey, in the walk's order (apart
// for testing; call it before BuildFolderTree, which takes the names).
std::vector<TLargeFile> LargeFilesOf(const TFolderWalk& aWalk, const std::string& aStartKey);

// The folder totals of a finished walk (engine half of the scan, apart for testing): aStartKey is
// the key of the walk's start, aKeysAbove the folders above it that carry its total.
TFolderTree BuildFolderTree(TFolderWalk& aWalk, const std::string& aStartKey,
                            const std::vector<std::string>& aKeysAbove);
