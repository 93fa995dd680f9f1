// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on Linux: every folder is opened relative to the open folder that lists it
// (openat with O_NOFOLLOW), listed once with getdents64, and its files are sized with fstatat
// relative to it, so no call ever sees a full path and paths of any length work. Every opened
// folder's mount is checked on its descriptor. Several threads share one stack of folders still to
// be listed (and the files of very large folders). A folder's descriptor stays open only while some
// of its sub-folders are still to be opened, and only as many as the budget allows, the least
// recently used closed first; a closed folder is found again by ".." from an open descendant
// (checked to be the same folder), which keeps a deep walk's cost proportional to its folders.
#include "platform/FolderWalk.h"

#include "platform/MathUtil.h"
#include "platform/PathUtil.h"
#include "platform/WalkThreads.h"
#include "platform/linux/MountIdentity.h"
#include "platform/linux/PosixPath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kListBufferSize = 64 * 1024;
// How far below a closed folder the walk looks for an open one to climb back from.
constexpr int kMaxClimb = 64;
// A folder whose listing takes more than one read hands its files out in shares of this many, so
// that the threads size a very large folder together.
constexpr std::size_t kBatchFiles = 2048;
// The largest record getdents64 writes: header, a 255-byte name and its NUL, rounded up to 8.
constexpr long kMaxEntrySize = (offsetof(struct dirent64, d_name) + 256 + 7) / 8 * 8;

// File systems whose getdents64 fills the buffer until the folder ends: on them a listing that
// leaves room for one more record of any size is complete, which saves the call that would only
// report the end. (Network and FUSE file systems may hand out a folder in smaller pieces.)
bool ListsWholeFolderPerCall(int aFd)
{
    struct statfs fs {};
    if (::fstatfs(aFd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
        return true;
    default: return false;
    }
}

bool OutOfDescriptors(int aError) { return aError == EMFILE || aError == ENFILE; }

// What a thread found since it last published to its progress slot, in plain counters: the
// slot's atomics are touched once per read of a listing or share of files, never per file.
struct TTally {
    std::uint64_t FFiles = 0;
    std::uint64_t FCounted = 0;
    std::uint64_t FAllocated = 0; // bytes
    std::uint64_t FExtraNames = 0;

    // A regular file's space on the drive (st_blocks counts 512-byte units). A file with several
    // names is split between them, so that it adds up to its space, and to one inode, once every
    // name is found.
    void TakeSpace(const struct stat& aStat)
    {
        constexpr blkcnt_t kMaxBlocks = std::numeric_limits<blkcnt_t>::max() / 1024;
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(std::clamp<blkcnt_t>(aStat.st_blocks, 0, kMaxBlocks)) * 512;
        if (aStat.st_nlink <= 1) {
            FAllocated += bytes;
            return;
        }
        const std::uint64_t names = aStat.st_nlink;
        FAllocated += bytes / names;
        FExtraNames += TWalkProgress::kNameUnit * (names - 1) / names;
    }

    void Publish(TWalkProgress::TSlot& aSlot, std::int64_t aBytes)
    {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        aSlot.Add({FFiles, aBytes, FCounted, static_cast<std::int64_t>(std::min(FAllocated, kMax)), FExtraNames});
        *this = {};
    }
};

// Folder opens made by this thread for the walk it works for, added to the walk's count when it
// leaves: a count shared by the threads would bounce between their caches at every open.
thread_local std::uint64_t tOpens = 0;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The walk's lock is taken once per folder and held briefly: a thread that finds it taken spins a
// little before it sleeps, because a hand-off through the kernel costs more than the wait.
std::unique_lock<std::mutex> LockBriefly(std::mutex& aLock)
{
    constexpr int kSpins = 100;
    for (int i = 0; i < kSpins; ++i) {
        if (aLock.try_lock())
            return std::unique_lock(aLock, std::adopt_lock);
        CpuRelax();
    }
    return std::unique_lock(aLock);
}

// The descriptors that all walks of the process hold. Folders kept open for later share one
// budget that follows the descriptor limit, so that several scans at once cannot starve each other
// or the rest of the program; the soft limit is raised toward the hard one on first use.
class TDescriptorBudget {
public:
    static TDescriptorBudget& Get()
    {
        static TDescriptorBudget budget;
        return budget;
    }

    bool TakeKept()
    {
        int kept = FKept.load(std::memory_order_relaxed);
        while (kept < FKeptLimit)
            if (FKept.compare_exchange_weak(kept, kept + 1, std::memory_order_relaxed))
                return true;
        return false;
    }
    void GiveKept() { FKept.fetch_sub(1, std::memory_order_relaxed); }

    // Descriptors that walks gave back: while they do, waiting for one makes sense.
    void Closed() { FReleased.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t Released() const { return FReleased.load(std::memory_order_relaxed); }

    // Walk threads at work on a folder or a share of one, and those of them waiting for a
    // descriptor: when every one is waiting, none will give one back.
    void Working(int aDelta) { FWorking.fetch_add(aDelta, std::memory_order_relaxed); }
    void Waiting(int aDelta) { FWaiting.fetch_add(aDelta, std::memory_order_relaxed); }
    bool AllWaiting() const
    {
        return FWaiting.load(std::memory_order_relaxed) >= FWorking.load(std::memory_order_relaxed);
    }

private:
    TDescriptorBudget()
    {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            // select() users elsewhere in a process want descriptors below 1024; a walk's own
            // share stays modest, so raising costs them nothing.
            constexpr rlim_t kWanted = 65536;
            const rlim_t target = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(limit.rlim_max, kWanted);
            if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
                struct rlimit raised = limit;
                raised.rlim_cur = target;
                if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                    limit = raised;
            }
            const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? kWanted : limit.rlim_cur;
            // A quarter of the limit, at most 4096, for folders kept open by all walks together.
            FKeptLimit = static_cast<int>(std::clamp<rlim_t>(soft / 4, 1, 4096));
        }
    }

    int FKeptLimit = 16;
    std::atomic<int> FKept{0};
    std::atomic<std::uint64_t> FReleased{0};
    std::atomic<int> FWorking{0};
    std::atomic<int> FWaiting{0};
};

struct TNode {
    TNode* FParent = nullptr;
    std::size_t FIndex = 0;
    std::string FName;
    std::int64_t FBytes = 0;
    bool FCounted = false;
    // The rest is guarded by the walk's lock.
    std::uint64_t FInode = 0; // set when opened: tells whether ".." of a sub-folder leads back here
    int FFd = -1;             // open for sub-folders still to be opened; may be dropped and reopened
    int FUsers = 0;           // sub-folders not yet opened
    int FPins = 0;            // threads opening something through FFd right now
    TNode* FOlder = nullptr;  // the folders kept open, least recently used first
    TNode* FNewer = nullptr;
    bool FInList = false;
    // The sub-folder most recently kept open for its own sub-folders, while it still has some:
    // the way down to an open descendant from which ".." leads back here.
    TNode* FKeptChild = nullptr;
};

// The files of one very large folder that other threads help to size (guarded by the walk's lock).
struct TBatchSet {
    int FPending = 0; // shares handed out and not yet sized
    std::int64_t FBytes = 0;
    bool FCounted = false;
    bool FUnreadable = false;
};

// One share: the folder stays open until its lister has seen every share sized.
struct TFileBatch {
    TBatchSet* FSet = nullptr;
    int FFd = -1;
    std::string FNames; // NUL-separated
};

class TWalk {
public:
    TWalk(std::int64_t aLimit, const std::atomic<bool>& aStopped, unsigned aMaxOpen, const TWalkHook& aHook,
          TWalkProgress& aProgress, const std::string& aStartPath)
        : FLimit(aLimit),
          FStopped(aStopped),
          FMaxOpen(static_cast<int>(std::max(aMaxOpen, 1u))),
          FBudget(TDescriptorBudget::Get()),
          FBeforeOpen(aHook),
          FProgress(aProgress),
          FStartPath(aStartPath)
    {}

    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

    ~TWalk()
    {
        // After a stop some folders may still be held open for sub-folders never reached.
        for (TNode& node : FNodes)
            if (node.FFd >= 0)
                CloseKept(node);
    }

    void Run(int aRootFd, const TMountIdentity& aRootId, unsigned aThreads)
    {
        FRootId = aRootId;
        FWholeListings = ListsWholeFolderPerCall(aRootFd);
        TNode& root = FNodes.emplace_back();
        // The start stays open to the end: every other folder can be reached from it.
        root.FFd = aRootFd;
        root.FInode = aRootId.FInode;
        FStack.push_back(&root);

        // Set before the helpers start; if fewer start, a lister sizes its shares itself.
        FThreads = aThreads;
        RunWalkThreads(aThreads, [this](unsigned aIndex) { Work(FProgress.Slot(aIndex)); });
    }

    bool OutOfDescriptors() const { return FFailed.load(std::memory_order_relaxed); }
    std::uint64_t Unreadable() const { return FUnreadable.load(std::memory_order_relaxed); }
    // Opens of a folder (system calls), for tests of how the walk scales.
    std::uint64_t Opens() const { return FOpens.load(std::memory_order_relaxed); }

    std::vector<TWalkFolder> TakeFolders()
    {
        std::vector<TWalkFolder> folders;
        folders.reserve(FNodes.size());
        for (TNode& node : FNodes) {
            TWalkFolder& folder = folders.emplace_back();
            folder.FParent = node.FParent ? node.FParent->FIndex : TWalkFolder::kNoParent;
            folder.FName = std::move(node.FName);
            folder.FBytes = node.FBytes;
            folder.FCounted = node.FCounted;
        }
        return folders;
    }

private:
    bool Stopped() const { return FStopped.load(std::memory_order_relaxed) || FFailed.load(std::memory_order_relaxed); }

    // A folder a thread is about to open, and the open folder it opens it from: its parent, or
    // when the parent was closed to save descriptors, a descendant to climb back from or an
    // ancestor to descend from. The anchor is pinned (kept open) until the opening is settled.
    struct TOpening {
        TNode* FNode = nullptr;
        TNode* FAnchor = nullptr;
        int FAnchorFd = -1;
        std::vector<TNode*> FClimb; // from the open descendant's parent up to the parent
        bool FPending = false;      // pinned and not yet settled
    };

    // One thread's share of the walk between two turns at the lock: the folder it took, and what
    // it brings back from listing it. Everything that needs the lock is done in one turn, at the
    // start of the next, so that a folder costs the threads one hand-off of the lock, not six.
    struct TTurn {
        TOpening FOpening;
        bool FBusy = false;
        TNode* FListed = nullptr; // listed and not yet handed over
        int FFd = -1;             // its descriptor (the start's stays with the start)
        std::string FNames;       // its sub-folders' names, one after another
        std::vector<std::pair<std::size_t, std::size_t>> FSubFolders;
    };

    // Hands over what aTurn brought back, then takes the next share of files to size (preferred:
    // a lister waits for it) or folder to list; false when the walk is over (or stopped).
    bool Next(TTurn& aTurn, TFileBatch& aBatch)
    {
        std::unique_lock lock = LockBriefly(FLock);
        if (aTurn.FBusy) {
            if (aTurn.FListed)
                HandOver(aTurn);
            if (aTurn.FOpening.FPending)
                Settle(aTurn.FOpening, -1);
            aTurn.FBusy = false;
            if (--FBusy == 0 && FStack.empty())
                FIdle.notify_all();
        }
        aTurn.FOpening.FNode = nullptr;
        for (;;) {
            if (!FBatches.empty()) {
                aBatch = std::move(FBatches.front());
                FBatches.pop_front();
                Published();
                ++FBusy;
                aTurn.FBusy = true;
                return true;
            }
            if (Stopped()) {
                FIdle.notify_all();
                return false;
            }
            if (!FStack.empty()) {
                TNode* node = FStack.back();
                FStack.pop_back();
                Published();
                ++FBusy;
                aTurn.FBusy = true;
                aTurn.FOpening.FNode = node;
                if (node->FParent)
                    Prepare(aTurn.FOpening);
                return true;
            }
            if (FBusy == 0) {
                FIdle.notify_all();
                return false;
            }
            // Another thread's listing will most likely bring something soon: watch for it a
            // moment before sleeping, since waking a sleeping thread costs more than listing a
            // small folder. A stop request does not notify: look at the flag now and then.
            lock.unlock();
            WatchBriefly();
            lock = LockBriefly(FLock);
            if (FStack.empty() && FBatches.empty() && FBusy > 0 && !Stopped()) {
                ++FWaiters;
                FBudget.Working(-1);
                FIdle.wait_for(lock, std::chrono::milliseconds(20));
                FBudget.Working(1);
                --FWaiters;
            }
        }
    }

    // Returns once work may be waiting, or after some microseconds.
    void WatchBriefly() const
    {
        using namespace std::chrono;
        const auto until = steady_clock::now() + microseconds(50);
        for (unsigned i = 1; FReady.load(std::memory_order_relaxed) == 0; ++i) {
            CpuRelax();
            if (i % 32 == 0 && steady_clock::now() > until)
                return;
        }
    }

    // FLock held: after every change to the folders and shares waiting.
    void Published() { FReady.store(FStack.size() + FBatches.size(), std::memory_order_relaxed); }

    void Work(TWalkProgress::TSlot& aSlot)
    {
        std::vector<char> buffer(kListBufferSize);
        TTurn turn;
        TFileBatch batch;
        tOpens = 0;
        FBudget.Working(1); // but not while it sleeps in Next: then it holds no descriptor
        while (Next(turn, batch)) {
            if (turn.FOpening.FNode)
                List(turn, buffer, aSlot);
            else
                SizeBatch(batch, aSlot);
        }
        FBudget.Working(-1);
        FOpens.fetch_add(tOpens, std::memory_order_relaxed);
    }

    // Sizes one share of a large folder's files and adds them to the folder's set.
    void SizeBatch(TFileBatch& aBatch, TWalkProgress::TSlot& aSlot)
    {
        std::int64_t bytes = 0;
        bool counted = false;
        bool unreadable = false;
        TTally tally;
        for (std::size_t pos = 0; pos < aBatch.FNames.size() && !Stopped();) {
            const char* name = aBatch.FNames.c_str() + pos;
            pos += std::strlen(name) + 1;
            struct stat st {};
            if (::fstatat(aBatch.FFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                unreadable |= errno != ENOENT;
                continue;
            }
            if (!S_ISREG(st.st_mode))
                continue; // replaced by a folder or a link since the listing: counts as empty
            tally.TakeSpace(st);
            if (st.st_size > FLimit) {
                bytes = SaturatedAdd(bytes, st.st_size);
                counted = true;
                ++tally.FCounted;
            }
        }
        tally.Publish(aSlot, bytes);
        std::lock_guard lock(FLock);
        TBatchSet& set = *aBatch.FSet;
        set.FBytes = SaturatedAdd(set.FBytes, bytes);
        set.FCounted |= counted;
        set.FUnreadable |= unreadable;
        if (--set.FPending == 0)
            FIdle.notify_all();
    }

    // Hands a share of aNames out to the other threads, or, when they have enough waiting, sizes
    // it here (so that a huge folder's names are never all held at once).
    void HandOut(TBatchSet& aSet, int aFd, std::string& aNames, TWalkProgress::TSlot& aSlot)
    {
        TFileBatch batch{&aSet, aFd, std::move(aNames)};
        aNames.clear();
        {
            std::lock_guard lock(FLock);
            ++aSet.FPending;
            if (static_cast<unsigned>(aSet.FPending) <= FThreads) {
                FBatches.push_back(std::move(batch));
                Published();
                FIdle.notify_one();
                return;
            }
        }
        SizeBatch(batch, aSlot);
    }

    // The lister of a large folder sizes what no other thread has taken and waits for the rest.
    void FinishBatches(TBatchSet& aSet, TWalkProgress::TSlot& aSlot)
    {
        std::unique_lock lock(FLock);
        for (;;) {
            auto mine = std::find_if(FBatches.begin(), FBatches.end(),
                                     [&aSet](const TFileBatch& aBatch) { return aBatch.FSet == &aSet; });
            if (mine != FBatches.end()) {
                TFileBatch batch = std::move(*mine);
                FBatches.erase(mine);
                Published();
                lock.unlock();
                SizeBatch(batch, aSlot);
                lock.lock();
                continue;
            }
            if (aSet.FPending == 0)
                return;
            FIdle.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    // --- Descriptors (FLock held where noted) ---

    // openat that waits for a descriptor when the process has none left: first by closing a
    // folder this walk keeps for later, then, while walks still give descriptors back, by waiting
    // for one; when none has come back for a while (soon, if no walk holds any but ours), the walk
    // fails rather than count less.
    int OpenAt(int aDir, const char* aName, int aFlags)
    {
        using namespace std::chrono;
        auto quietSince = steady_clock::now();
        std::uint64_t released = FBudget.Released();
        for (;;) {
            ++tOpens;
            const int fd = ::openat(aDir, aName, aFlags);
            if (fd >= 0)
                return fd;
            if (!::OutOfDescriptors(errno))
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
            if (now - quietSince > patience || Stopped()) {
                FBudget.Waiting(-1);
                FFailed.store(true, std::memory_order_relaxed);
                errno = error;
                return -1;
            }
            std::this_thread::sleep_for(milliseconds(1));
            FBudget.Waiting(-1);
        }
    }

    void CloseFd(int aFd)
    {
        ::close(aFd);
        FBudget.Closed();
    }

    // FLock held. Closes the least recently used folder kept open that nobody is opening
    // through right now.
    bool EvictOne()
    {
        for (TNode* node = FOldest; node; node = node->FNewer) {
            if (node->FPins == 0) {
                CloseKept(*node);
                return true;
            }
        }
        return false;
    }

    void Unlink(TNode& aNode)
    {
        if (!aNode.FInList)
            return;
        (aNode.FOlder ? aNode.FOlder->FNewer : FOldest) = aNode.FNewer;
        (aNode.FNewer ? aNode.FNewer->FOlder : FNewest) = aNode.FOlder;
        aNode.FOlder = aNode.FNewer = nullptr;
        aNode.FInList = false;
    }

    void Append(TNode& aNode)
    {
        aNode.FOlder = FNewest;
        aNode.FNewer = nullptr;
        (FNewest ? FNewest->FNewer : FOldest) = &aNode;
        FNewest = &aNode;
        aNode.FInList = true;
    }

    // FLock held. Closes a kept folder's descriptor and gives back its place in the budget.
    void CloseKept(TNode& aNode)
    {
        if (aNode.FInList) {
            Unlink(aNode);
            FKept -= 1;
            FBudget.GiveKept();
        }
        CloseFd(aNode.FFd);
        aNode.FFd = -1;
    }

    // FLock held. Makes room in the budget, closing the least recently used folder if need be.
    bool TakeKeptPlace()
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

    // FLock held. aFd (of aNode, which no longer needs it) is about to close. If the nearest
    // ancestor that still has sub-folders to open was closed to save descriptors and lies at most
    // kMaxClimb levels up, it is reopened from here through "..", every step checked to be the
    // folder the walk found there. Folders left behind in a deep tree are taken deepest first, so
    // climbing from one to the next costs one call per level in all, where walking down to each
    // from the nearest open ancestor would cost its depth.
    void CloseLeaving(TNode& aNode, int aFd)
    {
        TNode* wanted = nullptr;
        int steps = 0;
        for (TNode* node = aNode.FParent; node && steps < kMaxClimb; node = node->FParent, ++steps) {
            if (node->FFd >= 0)
                break; // open: it looks further up itself when it closes
            if (node->FUsers > 0) {
                wanted = node;
                break;
            }
        }
        int current = aFd;
        for (TNode* node = aNode.FParent; wanted && current >= 0; node = node->FParent) {
            const int up = ::openat(current, "..", kDirFlags);
            ++tOpens;
            if (current != aFd)
                CloseFd(current);
            current = up;
            if (current < 0)
                break;
            const TMountIdentity id = IdentityOf(current);
            if (!id.FValid || node->FInode == 0 || id.FInode != node->FInode || !id.SameAs(FRootId))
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

    // FLock held. aNode's descriptor is closed once no sub-folder needs it and nobody is using it;
    // the start stays open.
    void CloseIfDone(TNode& aNode)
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

    // FLock held. Chooses the open folder from which aOpening's folder will be opened and pins it.
    // If the parent's descriptor was closed to save descriptors, it is found again in a number of
    // steps that does not grow with depth: by ".." from an open descendant on the way that the
    // walk went down (checked to be the same folders), or else by names from the nearest open
    // ancestor, checking at every step that no other file system was mounted there since.
    void Prepare(TOpening& aOpening)
    {
        TNode* const parent = aOpening.FNode->FParent;
        TNode* anchor = parent;
        aOpening.FClimb.clear();
        if (parent->FFd < 0) {
            TNode* below = parent->FKeptChild;
            for (int steps = 0; below && below->FFd < 0 && steps < kMaxClimb; ++steps)
                below = below->FKeptChild;
            if (below && below->FFd >= 0) {
                for (TNode* node = below->FParent; node != parent; node = node->FParent)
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

    // FLock held. Ends aOpening: the anchor is no longer pinned and the parent has one sub-folder
    // fewer to open. aParentFd, if the parent had to be found again, is kept for its other
    // sub-folders or closed.
    void Settle(TOpening& aOpening, int aParentFd)
    {
        TNode* const anchor = aOpening.FAnchor;
        TNode* const parent = aOpening.FNode->FParent;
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

    // Opens a prepared folder. From its parent the opening is settled at the thread's next turn
    // at the lock; a parent found again is settled at once, so that its descriptor is shared.
    int Open(TOpening& aOpening, int& aError)
    {
        TNode& node = *aOpening.FNode;
        TNode* const parent = node.FParent;
        aError = 0;
        if (aOpening.FAnchor == parent) {
            const int fd = OpenAt(aOpening.FAnchorFd, node.FName.c_str(), kDirFlags);
            aError = errno;
            return fd;
        }
        int fd = -1;
        int parentFd = aOpening.FClimb.empty() ? -1 : ClimbTo(aOpening.FAnchorFd, aOpening.FClimb);
        if (parentFd < 0)
            parentFd = DescendTo(aOpening.FClimb.empty() ? aOpening.FAnchor : &Root(), *parent, aError);
        if (parentFd >= 0) {
            fd = OpenAt(parentFd, node.FName.c_str(), kDirFlags);
            aError = errno;
        }
        std::lock_guard lock(FLock);
        Settle(aOpening, parentFd);
        return fd;
    }

    TNode& Root() { return FNodes.front(); }

    // From the open folder aFrom up through aPath (nearest first) with "..", each step checked
    // against the folder that the walk found there. Returns the last one's descriptor, or -1.
    int ClimbTo(int aFrom, const std::vector<TNode*>& aPath)
    {
        int current = aFrom;
        bool own = false;
        for (TNode* node : aPath) {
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
            const TMountIdentity id = IdentityOf(current);
            if (!id.FValid || inode == 0 || id.FInode != inode || !id.SameAs(FRootId)) {
                CloseFd(current);
                return -1;
            }
        }
        return current;
    }

    // From the open ancestor aFrom down to aTarget by names. aFrom is pinned by the caller, or is
    // the start, which stays open.
    int DescendTo(TNode* aFrom, TNode& aTarget, int& aError)
    {
        std::vector<TNode*> chain;
        TNode* anchor = aFrom;
        for (TNode* node = &aTarget; node != anchor && node; node = node->FParent)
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
            // Something mounted on an ancestor since it was listed must not lead the walk away.
            if (current >= 0 && !IdentityOf(current).SameAs(FRootId)) {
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

    // A copy of aFd, the descriptor of aNode met on the way down, is kept for aNode's sub-folders
    // if it still has some to open and the budget has room without closing another.
    void KeepOnTheWay(TNode& aNode, int aFd)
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

    void CountFile(TNode& aNode, std::int64_t aSize, TTally& aTally) const
    {
        if (aSize > FLimit) {
            aNode.FBytes = SaturatedAdd(aNode.FBytes, aSize);
            aNode.FCounted = true;
            ++aTally.FCounted;
        }
    }

    void NoteUnreadable()
    {
        FUnreadable.fetch_add(1, std::memory_order_relaxed);
        FProgress.AddUnreadable();
    }

    // Whether it is time for another glance at where the walk is: a path costs its depth to
    // build, so a few a second, whatever the number of folders listed.
    bool SampleDue()
    {
        using namespace std::chrono;
        const std::int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        std::int64_t due = FSampleDue.load(std::memory_order_relaxed);
        return now >= due && FSampleDue.compare_exchange_strong(due, now + 50, std::memory_order_relaxed);
    }

    // The path of a folder being listed, for a glance at where the walk is.
    void SampleFolder(const TNode& aNode)
    {
        std::vector<const std::string*> names;
        for (const TNode* node = &aNode; node && node->FParent; node = node->FParent)
            names.push_back(&node->FName);
        std::string path = FStartPath;
        for (std::size_t i = names.size(); i-- > 0;) {
            if (path.empty() || path.back() != '/')
                path += '/';
            path += *names[i];
        }
        FProgress.SetFolderNow(std::move(path));
    }

    // FLock held. The folder aTurn listed: kept open for its sub-folders if the budget allows
    // (if need be in place of the least recently used one: a depth-first walk needs the newest
    // folders soonest), else closed; its sub-folders join the folders still to be listed.
    void HandOver(TTurn& aTurn)
    {
        TNode& node = *aTurn.FListed;
        aTurn.FListed = nullptr;
        if (aTurn.FSubFolders.empty() || Stopped()) {
            if (node.FParent)
                CloseLeaving(node, aTurn.FFd);
            return;
        }
        node.FUsers = static_cast<int>(aTurn.FSubFolders.size());
        if (node.FParent) {
            if (TakeKeptPlace()) {
                node.FFd = aTurn.FFd;
                Append(node);
                node.FParent->FKeptChild = &node;
            } else {
                CloseLeaving(node, aTurn.FFd); // its sub-folders open it again through an ancestor
            }
        }
        // Pushed in reverse, so that they are listed in the order of the listing.
        for (std::size_t i = aTurn.FSubFolders.size(); i-- > 0;) {
            TNode& child = FNodes.emplace_back();
            child.FParent = &node;
            child.FIndex = FNodes.size() - 1;
            child.FName.assign(aTurn.FNames, aTurn.FSubFolders[i].first, aTurn.FSubFolders[i].second);
            FStack.push_back(&child);
        }
        Published();
        if (FWaiters > 0)
            FIdle.notify_all();
    }

    void List(TTurn& aTurn, std::vector<char>& aBuffer, TWalkProgress::TSlot& aSlot)
    {
        TNode& node = *aTurn.FOpening.FNode;
        int fd = -1;
        if (!node.FParent) {
            fd = node.FFd;
        } else {
            if (FBeforeOpen)
                FBeforeOpen(node.FName);
            int error = 0;
            fd = Open(aTurn.FOpening, error);
            if (fd < 0) {
                // Vanished, or turned into a link or a file since it was listed: nothing to count.
                // Anything else (no permission, an I/O error) leaves the totals short.
                if (error != ENOENT && error != ENOTDIR && error != ELOOP && error != EXDEV && !FFailed)
                    NoteUnreadable();
                return;
            }
            // One check per folder, on the open descriptor: a folder that belongs to another mount
            // is not entered, whenever that mount was made.
            const TMountIdentity id = IdentityOf(fd);
            if (!id.FValid || !id.SameAs(FRootId)) {
                CloseFd(fd);
                return;
            }
            node.FInode = id.FInode; // read by others only under FLock, after it is handed over
        }
        constexpr std::uint64_t kSampleEvery = 32;
        if (aSlot.FFolders.fetch_add(1, std::memory_order_relaxed) % kSampleEvery == 0 && SampleDue())
            SampleFolder(node);

        std::string& names = aTurn.FNames;
        std::vector<std::pair<std::size_t, std::size_t>>& subFolders = aTurn.FSubFolders;
        names.clear();
        subFolders.clear();
        bool unreadable = false;
        // From its second read on, a folder's files are sized in shares by all threads.
        TBatchSet batches;
        std::string batch;
        std::size_t batchFiles = 0;
        int reads = 0;
        // Published once per read of the listing, not per file.
        TTally tally;
        std::int64_t published = node.FBytes;
        unsigned seen = 0; // entries looked at, for an eye on a stop request now and then
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, aBuffer.data(), aBuffer.size());
            if (got < 0 && errno != ENOENT)
                unreadable = true; // the rest of the folder is not counted
            if (got <= 0)
                break;
            const bool share = ++reads > 1 && FThreads > 1;
            for (long pos = 0; pos < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(aBuffer.data() + pos);
                pos += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (++seen % 64 == 0 && Stopped())
                    break;
                unsigned char type = entry->d_type;
                if (type != DT_DIR && type != DT_UNKNOWN)
                    ++tally.FFiles; // a file, whether sized here or in a share
                if (type == DT_REG && share) {
                    batch.append(name, std::strlen(name) + 1);
                    if (++batchFiles == kBatchFiles) {
                        HandOut(batches, fd, batch, aSlot);
                        batchFiles = 0;
                    }
                    continue;
                }
                std::int64_t size = 0;
                if (type == DT_REG || type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                        if (errno != ENOENT)
                            unreadable = true; // e.g. a folder that may be read but not searched
                        continue;
                    }
                    if (S_ISDIR(st.st_mode)) {
                        type = DT_DIR;
                    } else if (S_ISREG(st.st_mode)) {
                        size = st.st_size;
                        tally.TakeSpace(st);
                    }
                    if (type == DT_UNKNOWN)
                        ++tally.FFiles;
                }
                if (type == DT_DIR) {
                    const std::size_t length = std::strlen(name);
                    subFolders.emplace_back(names.size(), length);
                    names.append(name, length);
                } else {
                    // Links and special files are listed as files of size 0.
                    CountFile(node, size, tally);
                }
            }
            tally.Publish(aSlot, node.FBytes - published);
            published = node.FBytes;
            if (FWholeListings && static_cast<long>(aBuffer.size()) - got >= kMaxEntrySize)
                break;
        }
        if (batchFiles > 0)
            HandOut(batches, fd, batch, aSlot);
        if (reads > 1 && FThreads > 1) {
            FinishBatches(batches, aSlot);
            if (batches.FCounted) {
                node.FBytes = SaturatedAdd(node.FBytes, batches.FBytes);
                node.FCounted = true;
            }
            unreadable |= batches.FUnreadable;
        }
        if (unreadable && node.FParent)
            NoteUnreadable();
        aTurn.FListed = &node;
        aTurn.FFd = fd;
    }

    const std::int64_t FLimit;
    const std::atomic<bool>& FStopped;
    const int FMaxOpen;
    TDescriptorBudget& FBudget;
    const TWalkHook& FBeforeOpen;
    TWalkProgress& FProgress;
    const std::string FStartPath;
    TMountIdentity FRootId;
    bool FWholeListings = false;
    std::atomic<bool> FFailed{false};
    std::atomic<std::uint64_t> FUnreadable{0};
    std::atomic<std::uint64_t> FOpens{0};
    std::atomic<std::int64_t> FSampleDue{0}; // steady clock, milliseconds
    unsigned FThreads = 1;

    // One lock for the folders still to be listed and the descriptors kept open: a thread takes
    // it once per folder (see TTurn).
    std::mutex FLock;
    std::condition_variable FIdle;
    std::deque<TNode> FNodes;        // every folder found, each after its parent
    std::vector<TNode*> FStack;      // folders still to be listed
    std::deque<TFileBatch> FBatches; // shares of large folders' files still to be sized
    unsigned FBusy = 0;
    unsigned FWaiters = 0;              // threads waiting for something to do
    std::atomic<std::size_t> FReady{0}; // folders and shares waiting, for a glance without the lock
    int FKept = 0;                      // folders this walk keeps open for later
    TNode* FOldest = nullptr;
    TNode* FNewest = nullptr;
};

unsigned DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 2u, 8u);
}

// A start path that ends in a separator names what a link there points to, as the system
// resolves it: only then is the last component followed.
bool FollowsLast(const std::string& aPath) { return aPath.size() > 1 && aPath.back() == '/'; }

// The lexical parent of a key ("/" for a name right below the root).
std::string ParentKey(const std::string& aKey)
{
    const std::size_t cut = aKey.rfind('/');
    return cut == 0 || cut == std::string::npos ? std::string("/") : aKey.substr(0, cut);
}

} // namespace

TFolderWalk WalkFolderTree(const std::string& aPath, std::int64_t aFileSizeLimit, const std::atomic<bool>& aStopped,
                           unsigned aThreads, unsigned aMaxOpenDirs, const TWalkHook& aBeforeOpen,
                           TWalkProgress* aProgress)
{
    TFolderWalk result;
    TDescriptorBudget::Get(); // raises the descriptor limit before the first open
    TFd root = OpenDirectory(aPath, FollowsLast(aPath) ? 0 : O_NOFOLLOW);
    if (!root.Valid()) {
        if (OutOfDescriptors(errno)) {
            result.FOutOfDescriptors = true;
            return result;
        }
        TParentDir parent = OpenParentDir(aPath);
        struct stat st {};
        if (parent.Valid() && parent.Name() != "/" &&
            ::fstatat(parent.Fd(), parent.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            result.FStart = TWalkStart::wsLink;
        return result;
    }
    const TMountIdentity rootId = IdentityOf(root.Get());
    if (!rootId.FValid)
        return result;
    result.FStart = TWalkStart::wsFolder;

    TWalkProgress ownProgress;
    if (aProgress)
        aProgress->SetSizeLimit(aFileSizeLimit);
    TWalk walk(aFileSizeLimit, aStopped, aMaxOpenDirs, aBeforeOpen, aProgress ? *aProgress : ownProgress, aPath);
    // The walk owns the start's descriptor from here and closes it when it ends. A thread may
    // need three descriptors at once: under a tiny limit, fewer threads get further.
    unsigned threads = aThreads == 0 ? DefaultThreads() : aThreads;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<rlim_t>(limit.rlim_cur / 16, 1)));
    walk.Run(root.Release(), rootId, threads);
    result.FFolders = walk.TakeFolders();
    result.FUnreadable = walk.Unreadable();
    result.FOutOfDescriptors = walk.OutOfDescriptors();
    result.FOpenCalls = walk.Opens();
    return result;
}

TStartKind ExamineStartFolder(const std::string& aPath, std::string& aReason)
{
    aReason.clear();
    if (aPath.empty()) {
        aReason = std::strerror(ENOENT);
        return TStartKind::skMissing;
    }
    const bool follow = FollowsLast(aPath);
    TParentDir parent = OpenParentDir(aPath);
    struct stat st {};
    if (!parent.Valid() || ::fstatat(parent.Fd(), parent.Name().c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        aReason = std::strerror(errno);
        return TStartKind::skMissing;
    }
    if (S_ISLNK(st.st_mode))
        return TStartKind::skLink;
    if (!S_ISDIR(st.st_mode)) {
        aReason = std::strerror(ENOTDIR);
        return TStartKind::skNotFolder;
    }
    TFd dir = OpenDirectory(aPath, follow ? 0 : O_NOFOLLOW);
    if (!dir.Valid()) {
        aReason = std::strerror(errno);
        return TStartKind::skUnreadable;
    }
    // Looking up "." in it needs the same search permission as sizing its files.
    if (::fstatat(dir.Get(), ".", &st, 0) != 0) {
        aReason = std::strerror(errno);
        return TStartKind::skNoSearch;
    }
    return TStartKind::skFolder;
}

std::string FolderKeyOf(const std::string& aPath)
{
    if (aPath.empty())
        return aPath;
    std::string absolute;
    if (aPath[0] != '/') {
        absolute = CurrentFolder();
        if (absolute.empty())
            return aPath; // no way to make it absolute: keep it as given
        absolute += '/';
    }
    absolute += aPath;

    // Empty and "." components go. ".." leads to the parent of the folder the path has reached so
    // far as the system finds it: if a link led there, that is the link target's parent.
    std::string key;
    std::size_t pos = 0;
    while (pos < absolute.size()) {
        std::size_t end = absolute.find('/', pos);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string_view part(absolute.data() + pos, end - pos);
        if (part == "..") {
            if (!key.empty()) {
                if (char* real = ::realpath(key.c_str(), nullptr)) {
                    key = real;
                    std::free(real);
                }
                key = ParentKey(key);
                if (key == "/")
                    key.clear();
            }
        } else if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
        pos = end + 1;
    }
    return key.empty() ? "/" : key;
}

std::string StartPathOf(const std::string& aPath)
{
    std::string path = FolderKeyOf(aPath);
    std::size_t end = aPath.size();
    while (end > 1 && aPath[end - 1] == '/')
        --end;
    const std::string_view last = std::string_view(aPath).substr(0, end);
    const bool follows =
        (end < aPath.size() || last == "." || last.ends_with("/.")) && !last.ends_with("/..") && last != "..";
    if (follows && path != "/")
        path += '/';
    return path;
}

std::vector<std::string> FolderKeysAboveUpToMount(const std::string& aStartPath)
{
    std::vector<std::string> keys;
    TFd start = OpenDirectory(aStartPath, O_PATH | (FollowsLast(aStartPath) ? 0 : O_NOFOLLOW));
    if (!start.Valid())
        return keys;
    const TMountIdentity startId = IdentityOf(start.Get());
    if (!startId.FValid)
        return keys;
    std::string current = aStartPath;
    while (current.size() > 1 && current.back() == '/')
        current.pop_back();
    while (current != "/" && !current.empty() && current.find('/') != std::string::npos) {
        std::string parent = ParentKey(current);
        // Search permission is all that finding a folder's mount takes: one that may not be listed
        // (mode 711, as home folders often are) still counts.
        TFd dir = OpenDirectory(parent, O_PATH);
        if (!dir.Valid() || !IdentityOf(dir.Get()).SameAs(startId))
            break;
        keys.push_back(parent);
        current = std::move(parent);
    }
    return keys;
}
