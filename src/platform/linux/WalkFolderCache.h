// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a Linux walk keeps open (an internal part of the walk, see FolderWalkLinux.cpp). A
// folder's descriptor stays open only while some of its sub-folders are still to be opened, and
// only as many as the budgets allow, the least recently used closed first. A closed folder is
// found again by ".." from an open descendant (every step checked to be the folder the walk found
// there), or else by names from the nearest open ancestor (checked to stay on the start's mount),
// which keeps a deep walk's cost proportional to its folders.
#pragma once

#include "platform/FolderWalk.h"
#include "platform/linux/MountIdentity.h"
#include "platform/linux/WalkDescriptorBudget.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One folder found by the walk. Nodes never move once made (the walk keeps them in a deque).
struct TWalkNode {
    TWalkNode* FParent = nullptr; // nullptr for the start
    std::size_t FIndex = 0;       // its place in the walk's result
    std::uint32_t FDepth = 0;     // names below the start (0 for the start)
    std::uint32_t FRuleState = 0; // where the rules that read paths stand (IWalkNameRule::TFolderState)
    std::string FName;
    std::int64_t FBytes = 0;
    std::int64_t FOwnSize = 0; // the folder's own facts, read when it is opened
    std::int64_t FOwnAllocated = 0;
    bool FCounted = false;
    TFolderState FState = TFolderState::fsListed;
    std::uint16_t FMount = 0; // the mount it lies on, as TWalkFolderCache::MountOf numbers it
    bool FLeftOut = false;    // the rules left out an entry of it (written by its lister)
    // The rest is guarded by the walk's lock.
    std::uint64_t FInode = 0;    // set when opened: tells whether ".." of a sub-folder leads back here
    int FFd = -1;                // open for sub-folders still to be opened; may be dropped and reopened
    int FUsers = 0;              // sub-folders not yet opened
    int FPins = 0;               // threads opening something through FFd right now
    TWalkNode* FOlder = nullptr; // the folders kept open, least recently used first
    TWalkNode* FNewer = nullptr;
    bool FInList = false;
    // The sub-folder most recently kept open for its own sub-folders, while it still has some:
    // the way down to an open descendant from which ".." leads back here.
    TWalkNode* FKeptChild = nullptr;
};

// A folder a thread is about to open, and the open folder it opens it from: its parent, or when
// the parent was closed to save descriptors, a descendant to climb back from or an ancestor to
// descend from. The anchor is pinned (kept open) until the opening is settled.
struct TWalkOpening {
    TWalkNode* FNode = nullptr;
    TWalkNode* FAnchor = nullptr;
    int FAnchorFd = -1;
    std::vector<TWalkNode*> FClimb; // from the open descendant's parent up to the parent
    bool FPending = false;          // pinned and not yet settled
};

// Calls marked "lock held" expect the caller to hold aLock, the walk's lock, which guards the
// folders' descriptors, users and pins; the others take it themselves where they need it.
class TWalkFolderCache {
public:
    // At most aMaxOpen folders (1 at least) kept open for later, within aBudget. A failure to get
    // a descriptor gives up early once aStopped is set.
    TWalkFolderCache(std::mutex& aLock, TDescriptorBudget& aBudget, unsigned aMaxOpen,
                     const std::atomic<bool>& aStopped);
    TWalkFolderCache(const TWalkFolderCache&) = delete;
    TWalkFolderCache& operator=(const TWalkFolderCache&) = delete;

    // The start, open as aFd (the cache owns it from here; it stays open until closed with
    // CloseKept): every other folder can be reached from it. Its identity tells every folder the
    // walk enters from one on another mount.
    void Start(TWalkNode& aRoot, int aFd, const TMountIdentity& aRootId);
    const TMountIdentity& RootIdentity() const { return FMounts[0]; }
    // The mount a folder lies on (the start's, or one the walk entered through AddMount).
    const TMountIdentity& MountOf(const TWalkNode& aNode) const { return FMounts[aNode.FMount]; }
    // Numbers a mount the walk enters (for TWalkNode::FMount); nothing when too many were
    // entered already. Any thread, lock not held.
    std::optional<std::uint16_t> AddMount(const TMountIdentity& aId);
    // Lets a folder that is opened again by names be another mount's root (the walk checks every
    // folder it lists itself); by default such a folder is taken for one that has gone.
    void EnterOtherMounts() { FEnterOtherMounts = true; }
    TDescriptorBudget& Budget() { return FBudget; }

    // The walk ran out of descriptors and could not wait for one: its result is incomplete.
    bool Failed() const { return FFailed.load(std::memory_order_relaxed); }

    // Opens of a folder (system calls) made by this thread since BeginThread, added to Opens()
    // by EndThread: a count shared by the threads would bounce between their caches.
    void BeginThread();
    void EndThread();
    std::uint64_t Opens() const { return FOpens.load(std::memory_order_relaxed); }

    // Lock held. Chooses the open folder from which aOpening.FNode (not the start) will be opened
    // and pins it; aOpening is then pending until Open, or Settle with -1, ends it.
    void Prepare(TWalkOpening& aOpening);
    // Opens a prepared folder (lock not held); -1 with aError set when it cannot. Opened from its
    // parent, the opening stays pending (the caller settles it at its next turn at the lock); a
    // parent found again is settled at once, so that its descriptor is shared.
    int Open(TWalkOpening& aOpening, int& aError);
    // Lock held. Ends aOpening: the anchor is no longer pinned and the parent has one sub-folder
    // fewer to open. aParentFd, if the parent had to be found again, is kept for its other
    // sub-folders or closed.
    void Settle(TWalkOpening& aOpening, int aParentFd);

    // Lock held. aNode (not the start) was listed as aFd and has sub-folders to open (FUsers set):
    // it is kept open for them if the budgets allow (if need be in place of the least recently used
    // folder: a depth-first walk needs the newest folders soonest), else closed (its sub-folders
    // open it again through an ancestor).
    void KeepListed(TWalkNode& aNode, int aFd);
    // Lock held. aFd (of aNode, which no longer needs it) is closed. If the nearest ancestor that
    // still has sub-folders to open was closed to save descriptors and lies at most kMaxClimb
    // levels up, it is reopened from here through "..", every step checked to be the folder the
    // walk found there. Folders left behind in a deep tree are taken deepest first, so climbing
    // from one to the next costs one call per level in all.
    void CloseLeaving(TWalkNode& aNode, int aFd);
    // Lock held (or no other thread left). Closes a folder's descriptor and gives back its place.
    void CloseKept(TWalkNode& aNode);

    // openat that waits for a descriptor when the process has none left: first by closing a
    // folder this walk keeps for later, then, while walks still give descriptors back, by waiting
    // for one; when none has come back for a while (soon, if no walk holds any but ours), the walk
    // fails (Failed()) rather than count less. Lock not held.
    int OpenAt(int aDir, const char* aName, int aFlags);
    void CloseFd(int aFd);

    // How far below a closed folder the cache looks for an open one to climb back from.
    static constexpr int kMaxClimb = 64;
    static constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

private:
    bool EvictOne();
    void Unlink(TWalkNode& aNode);
    void Append(TWalkNode& aNode);
    bool TakeKeptPlace();
    void CloseIfDone(TWalkNode& aNode);
    bool IsFolderOf(int aFd, std::uint64_t aInode, const TMountIdentity& aMount) const;
    int ClimbTo(int aFrom, const std::vector<TWalkNode*>& aPath);
    int DescendTo(TWalkNode* aFrom, TWalkNode& aTarget, int& aError);
    void KeepOnTheWay(TWalkNode& aNode, int aFd);

    std::mutex& FLock;
    TDescriptorBudget& FBudget;
    const int FMaxOpen;
    const std::atomic<bool>& FStopped;
    TWalkNode* FRoot = nullptr;
    // The start's mount first, then those entered; a slot is written once, before the number
    // that leads to it is handed out.
    static constexpr std::size_t kMaxMounts = 1024;
    std::array<TMountIdentity, kMaxMounts> FMounts{};
    std::size_t FMountCount = 1; // guarded by FMountLock
    std::mutex FMountLock;
    bool FEnterOtherMounts = false;
    std::atomic<bool> FFailed{false};
    std::atomic<std::uint64_t> FOpens{0};
    int FKept = 0; // folders this walk keeps open for later
    TWalkNode* FOldest = nullptr;
    TWalkNode* FNewest = nullptr;
};
