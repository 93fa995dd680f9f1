// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system half of the folder-size scan: one pass over a folder tree that lists every
// folder once and reports, per folder, the bytes of the counted files directly in it. The scanner
// (scan/Scanner.cpp) turns these records into folder totals. Backends: linux/, windows/.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WalkEntries.h"
#include "platform/WalkRules.h"

// What became of a folder the walk met.
enum class TFolderState : std::uint8_t {
    fsListed,     // opened and listed (wholly or in part)
    fsNotOpened,  // it could not be opened (no permission, an I/O error): nothing in it is known
    fsOtherMount, // another mounted file system (or another mount of this one): not entered
    fsGone,       // gone, or no folder any more, when the walk came to open it
    fsExcluded,   // left out by the walk's rules (TWalkOptions::Rules): not entered, nothing counted
};

// One folder that the walk met.
struct TWalkFolder {
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
    std::size_t FParent = kNoParent; // index of the folder that lists it; kNoParent for the start
    std::string FName;               // its name as listed (raw bytes); empty for the start
    std::int64_t FBytes = 0;         // sizes of its counted files (not below it), saturated
    bool FCounted = false;           // at least one file directly in it was counted
};

// What a walk that keeps its entries knows of a folder itself, beside TFolderWalk::FFolders.
struct TWalkFolderFacts {
    std::int64_t Size = 0; // the folder's own size and space (not its entries')
    std::int64_t Allocated = 0;
    TFolderState State = TFolderState::fsListed;
    bool ReadError = false; // listed, but some of it could not be read (set from FUnreadableFolders)
    bool LeftOut = false;   // some entry directly in it (not a folder) was left out by the rules
};

// A folder below the start that the walk could not read, wholly or in part.
struct TWalkUnreadable {
    std::size_t FFolder = 0; // index into TFolderWalk::FFolders
    std::string FReason;     // the system's text for the failure, e.g. "Permission denied"
};

// One of the biggest files a walk met.
struct TWalkFile {
    std::size_t FFolder = 0; // index into TFolderWalk::FFolders of the folder that lists it
    std::string FName;       // its name as listed (raw bytes)
    std::int64_t FSize = 0;
};

enum class TWalkStart {
    wsFolder,  // the start is a folder and was walked
    wsMissing, // the start does not exist, is no folder, or cannot be opened
    wsLink,    // the start is a symbolic link: it is not entered
};

// What stopped a walk's way down (TWalkOptions::WayDown) short of the folder it was to walk.
enum class TWayBar : std::uint8_t {
    wbNone,       // nothing: the way was clear, or there was none
    wbLink,       // a symbolic link (on Windows any reparse point) stands there
    wbNotFolder,  // something that is no folder stands there
    wbGone,       // nothing stands there
    wbOtherMount, // a folder of another file system than the path given (or than StartDevice)
    wbUnreadable, // a folder that could not be opened (FWayReason says why)
};

struct TFolderWalk {
    TWalkStart FStart = TWalkStart::wsMissing;
    // Every folder entered, each after the folder that lists it (index 0 is the start when
    // FStart is wsFolder). Folders the walk cannot list stay in with nothing counted.
    std::vector<TWalkFolder> FFolders;
    // The biggest counted files (TWalkOptions::LargestFiles at most), biggest first, equal sizes
    // nearer the start first (fewer folders down), then in the byte order of their paths. A file with several names is here once per name, as the
    // totals count it; links and special files never are.
    std::vector<TWalkFile> FLargest;
    // Folders below the start that could not be opened or listed, or whose entries could not be
    // examined (no search permission): the totals above them are lower bounds.
    std::uint64_t FUnreadable = 0;
    // Those folders with the reason each could not be read (in no particular order).
    std::vector<TWalkUnreadable> FUnreadableFolders;
    // The walk ran out of file descriptors and could not wait for one: the result is incomplete
    // and must not be shown as a total.
    bool FOutOfDescriptors = false;
    // Every entry below the start that is not a folder, by folder, and each folder's own facts
    // beside FFolders (TWalkOptions::KeepEntries; empty otherwise). A file with several names is
    // here once per name.
    TWalkEntries FEntries;
    std::vector<TWalkFolderFacts> FFolderFacts;
    // The device number of the start's file system (when keeping entries; 0 where not known).
    std::uint64_t FStartDevice = 0;
    // A walk given a way down (TWalkOptions::WayDown or StartDevice) that could not go it: what
    // barred it and where (0: the path given itself, n: the n-th name of the way), with the
    // system's text for wbUnreadable. Nothing is walked then, and FStart is wsMissing (wsLink for
    // a link that is the last name).
    TWayBar FWayBar = TWayBar::wbNone;
    std::size_t FWayBarAt = 0;
    std::string FWayReason;
    // The folders of another mount (FState fsOtherMount) with that mount's device number.
    std::vector<std::pair<std::size_t, std::uint64_t>> FOtherMounts;
    // How many times the walk opened a folder (a measure of its work that does not depend on
    // the machine's speed).
    std::uint64_t FOpenCalls = 0;
};

// What a running walk has found so far. The walk's threads publish into slots of their own (one
// cache line each, relaxed atomics, once per folder or share of files, never per file); any
// thread may read the sums at any time without waiting for the walk. Each figure only grows.
class TWalkProgress {
public:
    // A file with several names (hard links) is seen, and its length counted, once per name (as
    // the folder totals count it); its space on the drive and its inode are split between its
    // names, so that once all of them are found it counts once in FAllocated and Inodes(). A file
    // with names outside the walk adds only the part of the names found.
    static constexpr std::uint64_t kNameUnit = 1u << 16; // FExtraNames counts in 1/kNameUnit
    struct TCounts {
        std::uint64_t FFiles = 0;      // entries that are not folders, listed so far
        std::uint64_t FFolders = 0;    // folders listed so far (the start included)
        std::int64_t FBytes = 0;       // sizes of the counted files so far, saturated
        std::uint64_t FUnreadable = 0; // folders that could not be read so far
        std::uint64_t FCounted = 0;    // files counted so far: those larger than the size limit
        std::int64_t FSizeLimit = 0;   // the walk's: a file counts only if it is larger
        // Space the regular files seen so far take on the drive (allocated blocks, counted or not:
        // a sparse file adds only what it holds; folders' own blocks and links are left out),
        // saturated. On Windows, whose listing does not give it, a file's length, and nothing for
        // sparse and compressed files.
        std::int64_t FAllocated = 0;
        // Names of files seen so far that are not their file's first, in 1/kNameUnit (a file with
        // n names adds (n - 1) / n for each): Inodes() is the files and folders found as the
        // file system counts them (rounded to whole ones).
        std::uint64_t FExtraNames = 0;
        std::uint64_t Inodes() const
        {
            const std::uint64_t entries = FFiles + FFolders;
            const std::uint64_t extra = (FExtraNames + kNameUnit / 2) / kNameUnit;
            return entries > extra ? entries - extra : 0;
        }
    };
    TCounts Counts() const;
    // The path of a folder that a walk thread was listing a moment ago (sampled every so many
    // folders); empty before the first sample.
    std::string FolderNow() const;

    // --- For the walk ---
    static constexpr unsigned kSlots = 16;
    struct alignas(64) TSlot {
        std::atomic<std::uint64_t> FFiles{0};
        std::atomic<std::uint64_t> FFolders{0};
        std::atomic<std::int64_t> FBytes{0};
        std::atomic<std::uint64_t> FCounted{0};
        std::atomic<std::int64_t> FAllocated{0};
        std::atomic<std::uint64_t> FExtraNames{0};
        // What one thread found since it last published (a share of a listing or of files).
        struct TFound {
            std::uint64_t FFiles = 0;
            std::int64_t FBytes = 0;
            std::uint64_t FCounted = 0;
            std::int64_t FAllocated = 0;
            std::uint64_t FExtraNames = 0;
        };
        void Add(const TFound& aFound);
    };
    TSlot& Slot(unsigned aThread) { return FSlots[aThread % kSlots]; }
    void AddUnreadable(std::uint64_t aCount = 1) { FUnreadable.fetch_add(aCount, std::memory_order_relaxed); }
    void SetSizeLimit(std::int64_t aLimit) { FSizeLimit.store(aLimit, std::memory_order_relaxed); }
    void SetFolderNow(std::string aPath);

private:
    TSlot FSlots[kSlots];
    alignas(64) std::atomic<std::uint64_t> FUnreadable{0};
    std::atomic<std::int64_t> FSizeLimit{0};
    mutable std::mutex FNameLock;
    std::string FFolderNow;
};

// Called on the walking thread with a folder's name just before the walk opens it (not for the
// start); lets a test change the tree at a chosen moment.
using TWalkHook = std::function<void(const std::string& aName)>;

// How a walk goes; the defaults suit a scan of the program.
struct TWalkOptions {
    // A file counts only if its size is greater than this.
    std::int64_t FileSizeLimit = 0;
    // Threads that share the walk; 0 picks a number that suits the machine.
    unsigned Threads = 0;
    // The most folders this walk keeps open for later (Linux; 1 at least). All walks of the
    // process also share one budget that follows the descriptor limit (raised to the hard limit
    // on first use).
    unsigned MaxOpenFolders = 128;
    // How many of the biggest counted files to keep (TFolderWalk::FLargest); 0 keeps none. Each
    // thread keeps its own in a bounded heap, so the cost does not grow with the tree.
    std::size_t LargestFiles = 0;
    // Keep every entry met (TFolderWalk::FEntries), and each folder's own facts.
    bool KeepEntries = false;
    // How much of those entries may stay in memory; the rest goes to a scratch file.
    TEntrySpillRule SpillEntries{};
    // Called before every folder below the start is opened (see TWalkHook); empty for none.
    TWalkHook Hook{};
    // When given, receives what the walk finds as it goes; it must outlive the walk.
    TWalkProgress* Progress = nullptr;
    // What the walk leaves out below the start (the start itself is always walked): a folder left
    // out is kept with the state fsExcluded and is not entered, any other entry is kept as
    // ekExcluded (with its name alone, when entries are kept); neither counts.
    TWalkRules Rules{};
    // Names to go down by from the path given before the walk begins (one folder of an earlier
    // walk, walked again): each is opened in the folder before it, never through a symbolic link
    // (a reparse point on Windows), and only on the path's own file system unless
    // Rules.OtherMounts lets the walk enter others. The folder that the last name leads to is
    // walked as the start; the way itself is not. TFolderWalk::FWayBar tells what barred the way.
    std::vector<std::string> WayDown{};
    // When not 0, the device number (FStartDevice of an earlier walk) on which the path given must
    // lie; Linux only. A start elsewhere bars the way (wbOtherMount at 0).
    std::uint64_t StartDevice = 0;
};

// Walks the tree below aPath. A file (any entry that is not a folder; links and special files have
// size 0) counts if its size is greater than aOptions.FileSizeLimit. Symbolic links are never
// followed (except a start path that ends in a separator, which the system resolves through a link)
// and folders on another mounted file system are never entered, whenever that mount was made
// (unless aOptions.Rules.OtherMounts lets them be).
// Folders that vanish or cannot be read contribute nothing and are counted in FUnreadable.
// aStopped is polled for every entry; once it is set the walk returns soon with a partial result.
TFolderWalk WalkFolderTree(const std::string& aPath, const std::atomic<bool>& aStopped,
                           const TWalkOptions& aOptions = {});

// What a walk of aPath finds at its start; for every kind but the first two aReason gets the
// system's text for the failure (or a short one of our own). skMissing: nothing is there (or a
// name on the way is no folder). skNoSearch: the folder can be listed but its entries cannot be
// examined (read without search permission). skUnexamined: the path itself cannot be examined
// (a folder on the way may not be searched, an I/O error), so whether it exists is not known.
enum class TStartKind { skFolder, skLink, skMissing, skNotFolder, skUnreadable, skNoSearch, skUnexamined };
TStartKind ExamineStartFolder(const std::string& aPath, std::string& aReason);

// Whether the folder aFolder holds a regular file CACHEDIR.TAG that starts with the signature of a
// cache folder (WalkRules.h); false when it does not or cannot be read.
bool FolderHoldsCacheDirTag(const std::string& aFolder);

// The folder key of aPath, resolved as the system resolves the path: absolute (a relative path is
// taken from the current folder), without empty or "." components, no trailing separator; "/" for
// the root. A ".." after a symbolic link leads to the parent of the link's target (the key then
// names that folder's real path); elsewhere ".." drops the name before it.
std::string FolderKeyOf(const std::string& aPath);

// The path that a walk of aPath must open: its key, with a trailing separator when the system
// follows a link in aPath's last component (a path ending in "/" or "/.").
std::string StartPathOf(const std::string& aPath);

// The folders above the start, nearest first, up to and including the root of the file system
// that holds it (its mount point, which stands for the drive root). Folders that may be
// searched but not listed count. Empty for a mount point itself, or when the start cannot be
// examined.
// aStartPath is the start as StartPathOf gives it.
std::vector<std::string> FolderKeysAboveUpToMount(const std::string& aStartPath);
