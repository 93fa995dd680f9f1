// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WalkFolderCache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Folder opens made by this thread for the walk it works for (see BeginThread).
thread_local std::uint64_t tOpens = 0;

} // namespace

TWalkFolderCache::TWalkFolderCache(std::mutex& aLock, TDescriptorBudget& aBudget, unsigned aMaxOpen,
                                   const std::atomic<bool>& aStopped)
    : FLock(aLock),
      FBudget(aBudget),
      FMaxOpen(static_cast<int>(std::max(aMaxOpen, 1u))),
      FStopped(aStopped)
{}

void TWalkFolderCache::Start(TWalkNode& aRoot, int aFd, const TMountIdentity& aRootId)
{
    FRoot = &aRoot;
    FMounts[0] = aRootId;
    aRoot.FFd = aFd;
    aRoot.FInode = aRootId.FInode;
}

std::optional<std::uint16_t> TWalkFolderCache::AddMount(const TMountIdentity& aId)
{
    std::lock_guard lock(FMountLock);
    for (std::size_t i = 0; i < FMountCount; ++i)
        if (FMounts[i].SameAs(aId))
            return static_cast<std::uint16_t>(i);
    if (FMountCount == kMaxMounts)
        return std::nullopt;
    FMounts[FMountCount] = aId;
    return static_cast<std::uint16_t>(FMountCount++);
}

void TWalkFolderCache::BeginThread() { tOpens = 0; }

void TWalkFolderCache::EndThread() { FOpens.fetch_add(tOpens, std::memory_order_relaxed); }

int TWalkFolderCache::OpenAt(int aDir, const char* aName, int aFlags)
{
    using namespace std::chrono;
    auto quietSince = steady_clock::now();
    std::uint64_t released = FBudget.Released();
    for (;;) {
        ++tOpens;
        const int fd = ::openat(aDir, aName, aFlags);
        if (fd >= 0)
            return fd;
        if (!OutOfDescriptors(errno))
            return -1;
        const int error = errno;
        {
            std::lock_guard lock(FLock);
            if (EvictOne())
                continue;
        }
        const auto now = steady_clock::now();
        if (FBudget.Released() != released) {
            released = FBudget.Released();
            quietSince = now;
        }
        FBudget.Waiting(1);
        const bool allWaiting = FBudget.AllWaiting();
        const auto patience = allWaiting ? milliseconds(20) : milliseconds(5000);
        if (now - quietSince > patience || FStopped.load(std::memory_order_relaxed) || Failed()) {
            FBudget.Waiting(-1);
            FFailed.store(true, std::memory_order_relaxed);
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(1));
        FBudget.Waiting(-1);
    }
}

void TWalkFolderCache::CloseFd(int aFd)
{
    ::close(aFd);
    FBudget.Closed();
}

// Lock held. Closes the least recently used folder kept open that nobody is opening through
// right now.
bool TWalkFolderCache::EvictOne()
{
    for (TWalkNode* node = FOldest; node; node = node->FNewer) {
        if (node->FPins == 0) {
            CloseKept(*node);
            return true;
        }
    }
    return false;
}

void TWalkFolderCache::Unlink(TWalkNode& aNode)
{
    if (!aNode.FInList)
        return;
    (aNode.FOlder ? aNode.FOlder->FNewer : FOldest) = aNode.FNewer;
    (aNode.FNewer ? aNode.FNewer->FOlder : FNewest) = aNode.FOlder;
    aNode.FOlder = aNode.FNewer = nullptr;
    aNode.FInList = false;
}

void TWalkFolderCache::Append(TWalkNode& aNode)
{
    aNode.FOlder = FNewest;
    aNode.FNewer = nullptr;
    (FNewest ? FNewest->FNewer : FOldest) = &aNode;
    FNewest = &aNode;
    aNode.FInList = true;
}

void TWalkFolderCache::CloseKept(TWalkNode& aNode)
{
    if (aNode.FInList) {
        Unlink(aNode);
        FKept -= 1;
        FBudget.GiveKept();
    }
    CloseFd(aNode.FFd);
    aNode.FFd = -1;
}

// Lock held. Makes room in the budgets, closing the least recently used folder if need be.
bool TWalkFolderCache::TakeKeptPlace()
{
    if (FKept < FMaxOpen && FBudget.TakeKept()) {
        FKept += 1;
        return true;
    }
    if (!EvictOne())
        return false;
    if (FBudget.TakeKept()) {
        FKept += 1;
        return true;
    }
    return false;
}

// Whether aFd is the folder with inode aInode on aMount that the walk found.
bool TWalkFolderCache::IsFolderOf(int aFd, std::uint64_t aInode, const TMountIdentity& aMount) const
{
    const TMountIdentity id = IdentityOf(aFd);
    return id.FValid && aInode != 0 && id.FInode == aInode && id.SameAs(aMount);
}

void TWalkFolderCache::KeepListed(TWalkNode& aNode, int aFd)
{
    if (TakeKeptPlace()) {
        aNode.FFd = aFd;
        Append(aNode);
        aNode.FParent->FKeptChild = &aNode;
    } else {
        CloseLeaving(aNode, aFd);
    }
}

void TWalkFolderCache::CloseLeaving(TWalkNode& aNode, int aFd)
{
    TWalkNode* wanted = nullptr;
    int steps = 0;
    for (TWalkNode* node = aNode.FParent; node && steps < kMaxClimb; node = node->FParent, ++steps) {
        if (node->FFd >= 0)
            break; // open: it looks further up itself when it closes
        if (node->FUsers > 0) {
            wanted = node;
            break;
        }
    }
    int current = aFd;
    for (TWalkNode* node = aNode.FParent; wanted && current >= 0; node = node->FParent) {
        const int up = ::openat(current, "..", kDirFlags);
        ++tOpens;
        if (current != aFd)
            CloseFd(current);
        current = up;
        if (current < 0)
            break;
        if (!IsFolderOf(current, node->FInode, MountOf(*node)))
            break;
        if (node == wanted) {
            if (TakeKeptPlace()) {
                wanted->FFd = current;
                Append(*wanted);
                current = -1;
            }
            break;
        }
    }
    if (current >= 0 && current != aFd)
        CloseFd(current);
    CloseFd(aFd);
}

// Lock held. aNode's descriptor is closed once no sub-folder needs it and nobody is using it; the
// start stays open.
void TWalkFolderCache::CloseIfDone(TWalkNode& aNode)
{
    if (aNode.FParent && aNode.FUsers == 0 && aNode.FParent->FKeptChild == &aNode)
        aNode.FParent->FKeptChild = nullptr;
    if (aNode.FParent && aNode.FUsers == 0 && aNode.FPins == 0 && aNode.FFd >= 0) {
        const int fd = aNode.FFd;
        if (aNode.FInList) {
            Unlink(aNode);
            FKept -= 1;
            FBudget.GiveKept();
        }
        aNode.FFd = -1;
        CloseLeaving(aNode, fd);
    }
}

// If the parent's descriptor was closed to save descriptors, it is found again in a number of
// steps that does not grow with depth: by ".." from an open descendant on the way that the walk
// went down (checked to be the same folders), or else by names from the nearest open ancestor,
// checking at every step that no other file system was mounted there since.
void TWalkFolderCache::Prepare(TWalkOpening& aOpening)
{
    TWalkNode* const parent = aOpening.FNode->FParent;
    TWalkNode* anchor = parent;
    aOpening.FClimb.clear();
    if (parent->FFd < 0) {
        TWalkNode* below = parent->FKeptChild;
        for (int steps = 0; below && below->FFd < 0 && steps < kMaxClimb; ++steps)
            below = below->FKeptChild;
        if (below && below->FFd >= 0) {
            for (TWalkNode* node = below->FParent; node != parent; node = node->FParent)
                aOpening.FClimb.push_back(node);
            aOpening.FClimb.push_back(parent);
            anchor = below;
        } else {
            while (anchor->FFd < 0)
                anchor = anchor->FParent; // the start is always open
        }
    }
    anchor->FPins += 1;
    if (anchor->FInList) {
        Unlink(*anchor);
        Append(*anchor);
    }
    aOpening.FAnchor = anchor;
    aOpening.FAnchorFd = anchor->FFd;
    aOpening.FPending = true;
}

void TWalkFolderCache::Settle(TWalkOpening& aOpening, int aParentFd)
{
    TWalkNode* const anchor = aOpening.FAnchor;
    TWalkNode* const parent = aOpening.FNode->FParent;
    anchor->FPins -= 1;
    parent->FUsers -= 1;
    if (aParentFd >= 0) {
        if (parent->FFd < 0 && parent->FUsers > 0 && TakeKeptPlace()) {
            parent->FFd = aParentFd;
            Append(*parent);
        } else {
            CloseLeaving(*parent, aParentFd); // its own parent may be waiting for a way back
        }
    }
    CloseIfDone(*anchor);
    CloseIfDone(*parent);
    aOpening.FPending = false;
}

int TWalkFolderCache::Open(TWalkOpening& aOpening, int& aError)
{
    TWalkNode& node = *aOpening.FNode;
    TWalkNode* const parent = node.FParent;
    aError = 0;
    if (aOpening.FAnchor == parent) {
        const int fd = OpenAt(aOpening.FAnchorFd, node.FName.c_str(), kDirFlags);
        aError = errno;
        return fd;
    }
    int fd = -1;
    int parentFd = aOpening.FClimb.empty() ? -1 : ClimbTo(aOpening.FAnchorFd, aOpening.FClimb);
    if (parentFd < 0)
        parentFd = DescendTo(aOpening.FClimb.empty() ? aOpening.FAnchor : FRoot, *parent, aError);
    if (parentFd >= 0) {
        fd = OpenAt(parentFd, node.FName.c_str(), kDirFlags);
        aError = errno;
    }
    std::lock_guard lock(FLock);
    Settle(aOpening, parentFd);
    return fd;
}

// From the open folder aFrom up through aPath (nearest first) with "..", each step checked
// against the folder that the walk found there. Returns the last one's descriptor, or -1.
int TWalkFolderCache::ClimbTo(int aFrom, const std::vector<TWalkNode*>& aPath)
{
    int current = aFrom;
    bool own = false;
    for (TWalkNode* node : aPath) {
        const int up = OpenAt(current, "..", kDirFlags);
        if (own)
            CloseFd(current);
        if (up < 0)
            return -1;
        current = up;
        own = true;
        std::uint64_t inode = 0;
        {
            std::lock_guard lock(FLock);
            inode = node->FInode;
        }
        if (!IsFolderOf(current, inode, MountOf(*node))) {
            CloseFd(current);
            return -1;
        }
    }
    return current;
}

// From the open ancestor aFrom down to aTarget by names. aFrom is pinned by the caller, or is
// the start, which stays open.
int TWalkFolderCache::DescendTo(TWalkNode* aFrom, TWalkNode& aTarget, int& aError)
{
    std::vector<TWalkNode*> chain;
    TWalkNode* anchor = aFrom;
    for (TWalkNode* node = &aTarget; node != anchor && node; node = node->FParent)
        chain.push_back(node);
    // Folders on the way that still have sub-folders to open are kept open for them when there
    // is room, so that those do not walk down again.
    std::vector<bool> wanted(chain.size());
    {
        std::lock_guard lock(FLock);
        for (std::size_t i = 1; i < chain.size(); ++i)
            wanted[i] = chain[i]->FFd < 0 && chain[i]->FUsers > 0;
    }
    int current = anchor->FFd;
    bool own = false;
    for (std::size_t i = chain.size(); i-- > 0 && current >= 0;) {
        const int next = OpenAt(current, chain[i]->FName.c_str(), kDirFlags);
        aError = errno;
        if (own)
            CloseFd(current);
        current = next;
        own = true;
        // Something mounted on an ancestor since it was listed must not lead the walk away. The
        // target itself may be another mount's root when the walk enters them: it is checked
        // when it is listed.
        const bool mayCross = i == 0 && FEnterOtherMounts;
        if (current >= 0 && !mayCross && !IdentityOf(current).SameAs(MountOf(*chain[i]))) {
            CloseFd(current);
            current = -1;
            aError = EXDEV;
        }
        if (current >= 0 && wanted[i])
            KeepOnTheWay(*chain[i], current);
    }
    if (!own && current >= 0)
        current = OpenAt(current, ".", kDirFlags); // aFrom is aTarget: a descriptor of our own
    return current;
}

// A copy of aFd, the descriptor of aNode met on the way down, is kept for aNode's sub-folders if
// it still has some to open and the budgets have room without closing another.
void TWalkFolderCache::KeepOnTheWay(TWalkNode& aNode, int aFd)
{
    std::lock_guard lock(FLock);
    if (aNode.FFd >= 0 || aNode.FUsers == 0 || FKept >= FMaxOpen || !FBudget.TakeKept())
        return;
    const int copy = ::fcntl(aFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        FBudget.GiveKept();
        return;
    }
    FKept += 1;
    aNode.FFd = copy;
    Append(aNode);
}
