// SPDX-License-Identifier: GPL-3.0-or-later
// The threads of a Linux walk and the work they share (an internal part of the walk, see
// FolderWalkLinux.cpp): one stack of folders still to be listed, depth first, and the files of
// very large folders handed out in shares so that the threads size them together. Each folder is
// listed once with getdents64 through the descriptor the folder cache opens, and its files are
// sized with fstatat relative to it.
#pragma once

#include "platform/FolderWalk.h"
#include "platform/WalkShared.h"
#include "platform/linux/WalkFolderCache.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

struct TWalkTally;

// Whether the open folder aDir holds a regular file CACHEDIR.TAG that starts with the signature of
// a cache folder (platform/WalkRules.h).
bool HoldsCacheDirTag(int aDir);

class TWalkScheduler {
public:
    // aOptions gives the size limit, the folders kept open for later and the hook (the hook and
    // aStopped must outlive the walk); aBudget is the descriptor budget the walk shares;
    // aProgress receives what the walk finds; aStartPath is the start as given, for the path of
    // the folder being listed (TWalkProgress::FolderNow).
    TWalkScheduler(const TWalkOptions& aOptions, const std::atomic<bool>& aStopped, TDescriptorBudget& aBudget,
                   TWalkProgress& aProgress, const std::string& aStartPath);
    TWalkScheduler(const TWalkScheduler&) = delete;
    TWalkScheduler& operator=(const TWalkScheduler&) = delete;
    // Closes what is still open, the start included.
    ~TWalkScheduler();
    // Closes what is still open and gives back the folders' memory, once everything the walk
    // found was taken (the records of the biggest files point into it).
    void ReleaseFolders();

    // Walks the tree below the start, open as aRootFd (the walk owns it from here) with identity
    // aRootId, with aThreads threads (fewer if the system refuses some); returns when done or
    // stopped. Once only.
    void Run(int aRootFd, const TMountIdentity& aRootId, const TOwnFacts& aRootFacts, unsigned aThreads);

    bool OutOfDescriptors() const { return FCache.Failed(); }
    std::uint64_t Unreadable() const { return FUnreadable.load(std::memory_order_relaxed); }
    // Opens of a folder (system calls), for tests of how the walk scales.
    std::uint64_t Opens() const { return FCache.Opens(); }
    // The folders found, each after its parent; the walk's own records of them go (take the
    // biggest files and the entries first), and what is still open is closed.
    std::vector<TWalkFolder> TakeFolders();
    // The biggest files the threads kept (TWalkOptions::LargestFiles each), not merged, with
    // indexes into TakeFolders' result; the names are moved out.
    std::vector<TWalkFile> TakeLargest();
    // The folders counted in Unreadable() (indexes into TakeFolders' result), each with the
    // system's text for the first error met in it.
    std::vector<TWalkUnreadable> TakeUnreadableFolders();
    // Every entry kept (TWalkOptions::KeepEntries), by folder, for aFolders folders (TakeFolders').
    TWalkEntries TakeEntries(std::size_t aFolders);
    // The folders of another mount met, with that mount's device number (when keeping entries).
    std::vector<std::pair<std::size_t, std::uint64_t>> TakeOtherMounts() { return std::move(FOtherMounts); }
    // The folders' own facts (when keeping entries), once TakeFolders has made them.
    std::vector<TWalkFolderFacts> TakeFolderFacts() { return std::move(FFolderFacts); }

private:
    // The files of one very large folder that other threads help to size (guarded by FLock).
    struct TBatchSet {
        int FPending = 0; // shares handed out and not yet sized
        std::int64_t FBytes = 0;
        bool FCounted = false;
        int FError = 0; // the first error that left a file unsized (an errno value), 0: none
    };

    // One share: the folder stays open until its lister has seen every share sized.
    struct TFileBatch {
        TBatchSet* FSet = nullptr;
        const TWalkNode* FNode = nullptr;
        int FFd = -1;
        std::string FNames; // NUL-separated
    };

    // A sub-folder a listing found: its name in TTurn::FNames, and whether the rules leave it out.
    struct TSubFolder {
        std::size_t FAt = 0;
        std::size_t FLength = 0;
        bool FExcluded = false;
        std::uint32_t FRuleState = 0; // its state for the rules that read paths
    };

    // One thread's share of the walk between two turns at the lock: the folder it took, and what
    // it brings back from listing it. Everything that needs the lock is done in one turn, at the
    // start of the next, so that a folder costs the threads one hand-off of the lock, not six.
    struct TTurn {
        TWalkOpening FOpening;
        bool FBusy = false;
        TWalkNode* FListed = nullptr; // listed and not yet handed over
        int FFd = -1;                 // its descriptor (the start's stays with the start)
        std::string FNames;           // its sub-folders' names, one after another
        std::vector<TSubFolder> FSubFolders;
        std::uint32_t FRuleState = 0; // the listed folder's state for the rules that read paths
    };

    bool Stopped() const { return FStopped.load(std::memory_order_relaxed) || FCache.Failed(); }
    bool Next(TTurn& aTurn, TFileBatch& aBatch);
    void WatchBriefly() const;
    void Published();
    // What one thread writes to without the lock: its progress slot and its biggest files.
    using TLargest = TLargestFilesHeap<TWalkNode>;
    struct TMine {
        TWalkProgress::TSlot& FSlot;
        TLargest& FLargest;
        TEntryWriter* FEntries; // nullptr when entries are not kept
    };
    void Work(TMine aMine);
    void SizeBatch(TFileBatch& aBatch, TMine aMine);
    void HandOut(TBatchSet& aSet, const TWalkNode& aNode, int aFd, std::string& aNames, TMine aMine);
    void FinishBatches(TBatchSet& aSet, TMine aMine);
    void HandOver(TTurn& aTurn);
    void List(TTurn& aTurn, std::vector<char>& aBuffer, TMine aMine);
    void AddSubFolder(TTurn& aTurn, const char* aName, bool aExcluded = false) const;
    // An entry the rules leave out: a folder is kept as such (not entered), anything else as an
    // excluded entry.
    void Exclude(TWalkNode& aNode, int aFd, const char* aName, unsigned char aType, TMine aMine, TTurn& aTurn);
    // Whether the folder just opened as aFd is to be listed: another mount's root only when the
    // rules enter other mounts (and never the kernel's pseudo file systems); sets its state, or its
    // mount when it is another mount's root that is entered.
    bool ListedByRules(TWalkNode& aNode, int aFd, const TMountIdentity& aId);
    // Whether the folder being listed as aFd is a cache with its tag. The first read of its listing
    // (aGot bytes of aBuffer) tells whether it holds a CACHEDIR.TAG at all when that read holds the
    // whole listing, so that most folders cost no look-up.
    bool TaggedCache(int aFd, const std::vector<char>& aBuffer, long aGot) const;
    // When the rules leave out tagged caches and aNode (not the start), opened as aFd, is one (see
    // TaggedCache): it is kept as left out, not listed, and true is returned.
    bool LeftOutAsCache(TTurn& aTurn, TWalkNode& aNode, int aFd, const std::vector<char>& aBuffer, long aGot,
                        TWalkProgress::TSlot& aSlot);
    TWalkEntry KeptEntry(const char* aName, const struct stat& aStat) const;
    void Examine(TWalkNode& aNode, int aFd, const char* aName, unsigned char aType, TWalkTally& aTally, int& aError,
                 TMine aMine, TTurn& aTurn);
    void NoteOtherMount(const TWalkNode& aNode, const TMountIdentity& aId);
    // The descriptor to list the turn's folder from; -1 when it is not to be listed (gone, a link
    // now, unreadable, or on another mount).
    int OpenToList(TTurn& aTurn);
    // Adds what the shares of aNode's files sized to it, once every share is done; the shares'
    // first error goes to aError unless it holds one already.
    void FinishShares(TBatchSet& aSet, TWalkNode& aNode, int& aError, TMine aMine);
    // aNode could not be read (wholly or in part) for the errno value aError.
    void NoteUnreadable(const TWalkNode& aNode, int aError);
    bool SampleDue();
    void SampleFolder(const TWalkNode& aNode);

    const TWalkRules FRules;
    const bool FRulesByName;
    const bool FReadsPaths;
    std::uint64_t FStartDevice = 0;
    const std::int64_t FLimit;
    const std::size_t FKeepLargest;
    const bool FKeepEntries;
    TEntryBlocks FEntryBlocks;
    std::vector<TEntryWriter> FWriters; // one per thread
    std::vector<TLargest> FLargest;     // one per thread
    const std::atomic<bool>& FStopped;
    const TWalkHook& FBeforeOpen;
    TWalkProgress& FProgress;
    const std::string FStartPath;
    bool FWholeListings = false;
    std::atomic<std::uint64_t> FUnreadable{0};
    std::mutex FUnreadableLock; // guards FUnreadableFolders (taken once per unreadable folder)
    std::vector<std::pair<std::size_t, int>> FUnreadableFolders; // (node index, errno value)
    std::vector<std::pair<std::size_t, std::uint64_t>> FOtherMounts;
    std::vector<TWalkFolderFacts> FFolderFacts;
    std::atomic<std::int64_t> FSampleDue{0}; // steady clock, milliseconds
    unsigned FThreads = 1;

    // One lock for the folders still to be listed and the descriptors kept open: a thread takes
    // it once per folder (see TTurn).
    std::mutex FLock;
    TWalkFolderCache FCache;
    std::condition_variable FIdle;
    std::deque<TWalkNode> FNodes;    // every folder found, each after its parent
    std::vector<TWalkNode*> FStack;  // folders still to be listed
    std::deque<TFileBatch> FBatches; // shares of large folders' files still to be sized
    unsigned FBusy = 0;
    unsigned FWaiters = 0;              // threads waiting for something to do
    std::atomic<std::size_t> FReady{0}; // folders and shares waiting, for a glance without the lock
};
