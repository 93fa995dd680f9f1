// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WalkScheduler.h"

#include "platform/MathUtil.h"
#include "platform/WalkShared.h"
#include "platform/WalkThreads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A regular file's or a link's space on the drive (st_blocks counts 512-byte units).
std::int64_t SpaceOf(const struct stat& aStat)
{
    constexpr blkcnt_t kMaxBlocks = std::numeric_limits<blkcnt_t>::max() / 1024;
    return static_cast<std::int64_t>(std::clamp<blkcnt_t>(aStat.st_blocks, 0, kMaxBlocks)) * 512;
}

} // namespace

// What a thread found since it last published to its progress slot, in plain counters: the
// slot's atomics are touched once per read of a listing or share of files, never per file.
struct TWalkTally {
    std::uint64_t FFiles = 0;
    std::uint64_t FCounted = 0;
    std::uint64_t FAllocated = 0; // bytes
    std::uint64_t FExtraNames = 0;

    // A regular file's space on the drive (st_blocks counts 512-byte units). A file with several
    // names is split between them, so that it adds up to its space, and to one inode, once every
    // name is found.
    void TakeSpace(const struct stat& aStat)
    {
        const auto bytes = static_cast<std::uint64_t>(SpaceOf(aStat));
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

namespace {

constexpr std::size_t kListBufferSize = 64 * 1024;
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

void CountFile(TWalkNode& aNode, std::int64_t aSize, std::int64_t aLimit, TWalkTally& aTally)
{
    if (aSize > aLimit) {
        aNode.FBytes = SaturatedAdd(aNode.FBytes, aSize);
        aNode.FCounted = true;
        ++aTally.FCounted;
    }
}

const TWalkNode* ParentOf(const TWalkNode& aNode) { return aNode.FParent; }

// A counted regular file, offered to the thread's biggest files.
void OfferLargest(TLargestFilesHeap<TWalkNode>& aLargest, std::int64_t aSize, const TWalkNode& aFolder,
                  const char* aName)
{
    if (aLargest.Wants(aSize))
        aLargest.Offer(aSize, &aFolder, aName, ParentOf);
}

// Looks up an entry: its facts in aStat, its kind in aType when the listing left it unsure
// (DT_UNKNOWN). False when it is to be passed over: gone (aGone), or not to be examined (then
// aError gets the errno value unless it holds one, e.g. a folder that may be read but not searched).
inline bool StatEntry(int aFd, const char* aName, struct stat& aStat, unsigned char& aType, int& aError, bool& aGone)
{
    if (::fstatat(aFd, aName, &aStat, AT_SYMLINK_NOFOLLOW) != 0) {
        aGone = errno == ENOENT;
        if (!aGone && aError == 0)
            aError = errno;
        return false;
    }
    // The kind it has now: it may have been replaced since the listing.
    if (S_ISDIR(aStat.st_mode))
        aType = DT_DIR;
    else if (S_ISREG(aStat.st_mode))
        aType = DT_REG;
    else
        aType = S_ISLNK(aStat.st_mode) ? DT_LNK : DT_FIFO; // any other kind counts as empty
    return true;
}

// What the walk keeps of an entry that is not a folder.
TWalkEntry EntryOf(const char* aName, const struct stat& aStat)
{
    TWalkEntry entry;
    entry.Name = aName;
    entry.Modified = static_cast<std::int64_t>(aStat.st_mtim.tv_sec);
    if (S_ISREG(aStat.st_mode)) {
        entry.Size = static_cast<std::int64_t>(aStat.st_size);
        entry.Allocated = SpaceOf(aStat);
        if (aStat.st_nlink > 1) {
            entry.Names = static_cast<std::uint32_t>(std::min<nlink_t>(aStat.st_nlink, 0xFFFFFFFFu));
            entry.Inode = static_cast<std::uint64_t>(aStat.st_ino);
        }
    } else if (S_ISLNK(aStat.st_mode)) {
        entry.Kind = TEntryKind::ekLink;
        entry.Size = static_cast<std::int64_t>(aStat.st_size);
        entry.Allocated = SpaceOf(aStat);
    } else {
        entry.Kind = TEntryKind::ekOther;
    }
    return entry;
}

TWalkEntry UnexaminedEntry(const char* aName) { return {.Name = aName, .Kind = TEntryKind::ekUnexamined}; }

// The kernel's pseudo file systems: what they hold is no data on a drive, and some of it (proc,
// sysfs) would take a walk that enters other mounts a long way for nothing.
bool IsKernelPseudoFileSystem(int aFd)
{
    struct statfs fs {};
    if (::fstatfs(aFd, &fs) != 0)
        return true; // not known: not entered
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9FA0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x1CD1UL:     // devpts
    case 0x27E0EBUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0xF97CFF8CUL: // selinuxfs
    case 0x43415D53UL: // smackfs
    case 0x6165676CUL: // pstore
    case 0xCAFE4A11UL: // bpf
    case 0x42494E4DUL: // binfmt_misc
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
    case 0xDE5E81E4UL: // efivarfs
    case 0x19800202UL: // mqueue
    case 0x6E736673UL: // nsfs
    case 0x07655821UL: // resctrl
        return true;
    default: return false;
    }
}

// A file's number as the walk tells hard links apart: its inode, mixed with its device's number
// when it lies on another mount than the start (inodes repeat between file systems).
std::uint64_t InodeWithin(std::uint64_t aInode, std::uint64_t aDevice, std::uint64_t aStartDevice)
{
    return aDevice == aStartDevice ? aInode : aInode ^ ((aDevice + 1) * 0x9E3779B97F4A7C15ULL);
}

} // namespace

bool HoldsCacheDirTag(int aDir)
{
    // Examined before it is opened: opening a device node or a FIFO of that name may do something
    // (rewind a tape, wait for a writer). What is opened must be the plain file examined.
    struct stat named {};
    if (::fstatat(aDir, kCacheDirTagName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::openat(aDir, kCacheDirTagName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char head[kCacheDirTagSignature.size()];
    std::size_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == named.st_ino && st.st_dev == named.st_dev) {
        while (got < sizeof head) {
            const ssize_t n = ::read(fd, head + got, sizeof head - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return IsCacheDirTagSignature(std::string_view(head, got));
}

TWalkScheduler::TWalkScheduler(const TWalkOptions& aOptions, const std::atomic<bool>& aStopped,
                               TDescriptorBudget& aBudget, TWalkProgress& aProgress, const std::string& aStartPath)
    : FRules(aOptions.Rules),
      FRulesByName(FRules.ByName()),
      FReadsPaths(FRules.ReadsPaths()),
      FLimit(aOptions.FileSizeLimit),
      FKeepLargest(aOptions.LargestFiles),
      FKeepEntries(aOptions.KeepEntries),
      FEntryBlocks(aOptions.SpillEntries),
      FStopped(aStopped),
      FBeforeOpen(aOptions.Hook),
      FProgress(aProgress),
      FStartPath(aStartPath),
      FCache(FLock, aBudget, aOptions.MaxOpenFolders, aStopped)
{
    if (FRules.OtherMounts)
        FCache.EnterOtherMounts();
}

TWalkScheduler::~TWalkScheduler() { ReleaseFolders(); }

void TWalkScheduler::ReleaseFolders()
{
    // After a stop some folders may still be held open for sub-folders never reached.
    for (TWalkNode& node : FNodes)
        if (node.FFd >= 0)
            FCache.CloseKept(node);
    FNodes = {};
}

void TWalkScheduler::Run(int aRootFd, const TMountIdentity& aRootId, const TOwnFacts& aRootFacts, unsigned aThreads)
{
    FWholeListings = ListsWholeFolderPerCall(aRootFd);
    TWalkNode& root = FNodes.emplace_back();
    root.FRuleState = FRules.StartState();
    root.FOwnSize = aRootFacts.FSize;
    root.FOwnAllocated = aRootFacts.FAllocated;
    // The start stays open to the end: every other folder can be reached from it.
    FCache.Start(root, aRootFd, aRootId);
    FStartDevice = DeviceNumberOf(aRootId);
    FStack.push_back(&root);

    // Set before the helpers start; if fewer start, a lister sizes its shares itself.
    FThreads = aThreads;
    FLargest.assign(aThreads, TLargest(FKeepLargest));
    FWriters.assign(aThreads, TEntryWriter(FEntryBlocks));
    RunWalkThreads(aThreads, [this](unsigned aIndex) {
        Work({FProgress.Slot(aIndex), FLargest[aIndex], FKeepEntries ? &FWriters[aIndex] : nullptr});
    });
}

TWalkEntries TWalkScheduler::TakeEntries(std::size_t aFolders)
{
    std::vector<TEntryRun> runs;
    for (TEntryWriter& writer : FWriters) {
        std::vector<TEntryRun> mine = writer.TakeRuns();
        runs.insert(runs.end(), mine.begin(), mine.end());
    }
    return {FEntryBlocks.Take(), std::move(runs), aFolders};
}

std::vector<TWalkFolder> TWalkScheduler::TakeFolders()
{
    // The nodes go as their records are made, so that the two never take their full room at
    // once; what is still open (the start) is closed on the way.
    std::vector<std::size_t> parents;
    parents.reserve(FNodes.size());
    for (const TWalkNode& node : FNodes)
        parents.push_back(node.FParent ? node.FParent->FIndex : TWalkFolder::kNoParent);
    std::vector<TWalkFolder> folders;
    folders.reserve(FNodes.size());
    if (FKeepEntries)
        FFolderFacts.reserve(FNodes.size());
    for (std::size_t i = 0; i < parents.size(); ++i) {
        TWalkNode& node = FNodes.front();
        folders.push_back({parents[i], std::move(node.FName), node.FBytes, node.FCounted});
        if (FKeepEntries)
            FFolderFacts.push_back({node.FOwnSize, node.FOwnAllocated, node.FState, false, node.FLeftOut});
        if (node.FFd >= 0)
            FCache.CloseKept(node);
        FNodes.pop_front();
    }
    return folders;
}

std::vector<TWalkFile> TWalkScheduler::TakeLargest()
{
    return TakeLargestFiles(FLargest, [](const TWalkNode& aNode) { return aNode.FIndex; });
}

// Hands over what aTurn brought back, then takes the next share of files to size (preferred: a
// lister waits for it) or folder to list; false when the walk is over (or stopped).
bool TWalkScheduler::Next(TTurn& aTurn, TFileBatch& aBatch)
{
    std::unique_lock lock = LockBriefly(FLock);
    if (aTurn.FBusy) {
        if (aTurn.FListed)
            HandOver(aTurn);
        if (aTurn.FOpening.FPending)
            FCache.Settle(aTurn.FOpening, -1);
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
            TWalkNode* node = FStack.back();
            FStack.pop_back();
            Published();
            ++FBusy;
            aTurn.FBusy = true;
            aTurn.FOpening.FNode = node;
            if (node->FParent)
                FCache.Prepare(aTurn.FOpening);
            return true;
        }
        if (FBusy == 0) {
            FIdle.notify_all();
            return false;
        }
        // Another thread's listing will most likely bring something soon: watch for it a moment
        // before sleeping, since waking a sleeping thread costs more than listing a small folder.
        // A stop request does not notify: look at the flag now and then.
        lock.unlock();
        WatchBriefly();
        lock = LockBriefly(FLock);
        if (FStack.empty() && FBatches.empty() && FBusy > 0 && !Stopped()) {
            ++FWaiters;
            FCache.Budget().Working(-1);
            FIdle.wait_for(lock, std::chrono::milliseconds(20));
            FCache.Budget().Working(1);
            --FWaiters;
        }
    }
}

// Returns once work may be waiting, or after some microseconds.
void TWalkScheduler::WatchBriefly() const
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
void TWalkScheduler::Published() { FReady.store(FStack.size() + FBatches.size(), std::memory_order_relaxed); }

void TWalkScheduler::Work(TMine aMine)
{
    std::vector<char> buffer(kListBufferSize);
    TTurn turn;
    TFileBatch batch;
    FCache.BeginThread();
    FCache.Budget().Working(1); // but not while it sleeps in Next: then it holds no descriptor
    while (Next(turn, batch)) {
        if (turn.FOpening.FNode)
            List(turn, buffer, aMine);
        else
            SizeBatch(batch, aMine);
    }
    FCache.Budget().Working(-1);
    FCache.EndThread();
}

// Sizes one share of a large folder's files and adds them to the folder's set.
void TWalkScheduler::SizeBatch(TFileBatch& aBatch, TMine aMine)
{
    std::int64_t bytes = 0;
    bool counted = false;
    int error = 0;
    TWalkTally tally;
    const auto folder = static_cast<std::uint32_t>(aBatch.FNode->FIndex);
    for (std::size_t pos = 0; pos < aBatch.FNames.size() && !Stopped();) {
        const char* name = aBatch.FNames.c_str() + pos;
        pos += std::strlen(name) + 1;
        struct stat st {};
        if (::fstatat(aBatch.FFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && error == 0)
                error = errno;
            if (errno != ENOENT && aMine.FEntries)
                aMine.FEntries->Add(folder, UnexaminedEntry(name));
            continue;
        }
        if (aMine.FEntries && !S_ISDIR(st.st_mode))
            aMine.FEntries->Add(folder, KeptEntry(name, st));
        if (!S_ISREG(st.st_mode))
            continue; // replaced by a folder or a link since the listing: counts as empty
        tally.TakeSpace(st);
        if (st.st_size > FLimit) {
            bytes = SaturatedAdd(bytes, st.st_size);
            counted = true;
            ++tally.FCounted;
            OfferLargest(aMine.FLargest, st.st_size, *aBatch.FNode, name);
        }
    }
    tally.Publish(aMine.FSlot, bytes);
    std::lock_guard lock(FLock);
    TBatchSet& set = *aBatch.FSet;
    set.FBytes = SaturatedAdd(set.FBytes, bytes);
    set.FCounted |= counted;
    if (set.FError == 0)
        set.FError = error;
    if (--set.FPending == 0)
        FIdle.notify_all();
}

// Hands a share of aNames out to the other threads, or, when they have enough waiting, sizes it
// here (so that a huge folder's names are never all held at once).
void TWalkScheduler::HandOut(TBatchSet& aSet, const TWalkNode& aNode, int aFd, std::string& aNames, TMine aMine)
{
    TFileBatch batch{&aSet, &aNode, aFd, std::move(aNames)};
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
    SizeBatch(batch, aMine);
}

// The lister of a large folder sizes what no other thread has taken and waits for the rest.
void TWalkScheduler::FinishBatches(TBatchSet& aSet, TMine aMine)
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
            SizeBatch(batch, aMine);
            lock.lock();
            continue;
        }
        if (aSet.FPending == 0)
            return;
        FIdle.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void TWalkScheduler::NoteUnreadable(const TWalkNode& aNode, int aError)
{
    FUnreadable.fetch_add(1, std::memory_order_relaxed);
    FProgress.AddUnreadable();
    std::lock_guard lock(FUnreadableLock);
    FUnreadableFolders.emplace_back(aNode.FIndex, aError);
}

std::vector<TWalkUnreadable> TWalkScheduler::TakeUnreadableFolders()
{
    std::vector<TWalkUnreadable> folders;
    folders.reserve(FUnreadableFolders.size());
    for (const auto& [index, error] : FUnreadableFolders)
        folders.push_back({index, std::strerror(error)});
    FUnreadableFolders.clear();
    return folders;
}

// Whether it is time for another glance at where the walk is: a path costs its depth to build,
// so a few a second, whatever the number of folders listed.
bool TWalkScheduler::SampleDue()
{
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    std::int64_t due = FSampleDue.load(std::memory_order_relaxed);
    return now >= due && FSampleDue.compare_exchange_strong(due, now + 50, std::memory_order_relaxed);
}

// The path of a folder being listed, for a glance at where the walk is.
void TWalkScheduler::SampleFolder(const TWalkNode& aNode)
{
    std::vector<const std::string*> names;
    for (const TWalkNode* node = &aNode; node && node->FParent; node = node->FParent)
        names.push_back(&node->FName);
    std::string path = FStartPath;
    for (std::size_t i = names.size(); i-- > 0;) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += *names[i];
    }
    FProgress.SetFolderNow(std::move(path));
}

// FLock held. The folder aTurn listed: kept open for its sub-folders if the budget allows, else
// closed; its sub-folders join the folders still to be listed.
void TWalkScheduler::HandOver(TTurn& aTurn)
{
    TWalkNode& node = *aTurn.FListed;
    aTurn.FListed = nullptr;
    const auto toList = static_cast<int>(std::count_if(aTurn.FSubFolders.begin(), aTurn.FSubFolders.end(),
                                                       [](const TSubFolder& aSub) { return !aSub.FExcluded; }));
    if (Stopped()) {
        if (node.FParent)
            FCache.CloseLeaving(node, aTurn.FFd);
        return;
    }
    node.FUsers = toList;
    if (node.FParent && toList > 0)
        FCache.KeepListed(node, aTurn.FFd);
    else if (node.FParent)
        FCache.CloseLeaving(node, aTurn.FFd);
    // Pushed in reverse, so that they are listed in the order of the listing. Those left out are
    // kept, never listed.
    for (std::size_t i = aTurn.FSubFolders.size(); i-- > 0;) {
        const TSubFolder& sub = aTurn.FSubFolders[i];
        TWalkNode& child = FNodes.emplace_back();
        child.FParent = &node;
        child.FDepth = node.FDepth + 1;
        child.FIndex = FNodes.size() - 1;
        child.FMount = node.FMount;
        child.FName.assign(aTurn.FNames, sub.FAt, sub.FLength);
        child.FRuleState = sub.FRuleState;
        if (sub.FExcluded)
            child.FState = TFolderState::fsExcluded;
        else
            FStack.push_back(&child);
    }
    if (toList == 0)
        return;
    Published();
    if (FWaiters > 0)
        FIdle.notify_all();
}

int TWalkScheduler::OpenToList(TTurn& aTurn)
{
    TWalkNode& node = *aTurn.FOpening.FNode;
    if (!node.FParent)
        return node.FFd;
    if (FBeforeOpen)
        FBeforeOpen(node.FName);
    int error = 0;
    const int fd = FCache.Open(aTurn.FOpening, error);
    if (fd < 0) {
        // Vanished, or turned into a link or a file since it was listed: nothing to count.
        // Anything else (no permission, an I/O error) leaves the totals short.
        const bool gone = error == ENOENT || error == ENOTDIR || error == ELOOP || error == EXDEV;
        node.FState = gone ? TFolderState::fsGone : TFolderState::fsNotOpened;
        if (!gone && !FCache.Failed()) {
            NoteUnreadable(node, error);
            // Its own size and space, as its parent's listing shows them (the parent is open).
            struct stat st {};
            if (FKeepEntries && aTurn.FOpening.FAnchor == node.FParent && aTurn.FOpening.FAnchorFd >= 0 &&
                ::fstatat(aTurn.FOpening.FAnchorFd, node.FName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                node.FOwnSize = static_cast<std::int64_t>(st.st_size);
                node.FOwnAllocated = SpaceOf(st);
            }
        }
        return -1;
    }
    // One check per folder, on the open descriptor: a folder that belongs to another mount is
    // not entered, whenever that mount was made.
    TOwnFacts facts;
    const TMountIdentity id = IdentityOf(fd, facts);
    node.FOwnSize = facts.FSize;
    node.FOwnAllocated = facts.FAllocated;
    if (!ListedByRules(node, fd, id)) {
        FCache.CloseFd(fd);
        return -1;
    }
    node.FInode = id.FInode; // read by others only under FLock, after it is handed over
    return fd;
}

bool TWalkScheduler::ListedByRules(TWalkNode& aNode, int aFd, const TMountIdentity& aId)
{
    if (!aId.FValid) {
        aNode.FState = TFolderState::fsNotOpened;
        return false;
    }
    if (!aId.SameAs(FCache.MountOf(aNode))) {
        std::optional<std::uint16_t> mount;
        if (FRules.OtherMounts && !IsKernelPseudoFileSystem(aFd))
            mount = FCache.AddMount(aId);
        if (!mount) {
            aNode.FState = TFolderState::fsOtherMount;
            if (FKeepEntries)
                NoteOtherMount(aNode, aId);
            return false;
        }
        aNode.FMount = *mount;
    }
    return true;
}

bool TWalkScheduler::TaggedCache(int aFd, const std::vector<char>& aBuffer, long aGot) const
{
    bool named = false;
    for (long pos = 0; pos < aGot && !named;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(aBuffer.data() + pos);
        pos += entry->d_reclen;
        named = std::strcmp(entry->d_name, kCacheDirTagName) == 0;
    }
    const bool whole = FWholeListings && static_cast<long>(aBuffer.size()) - aGot >= kMaxEntrySize;
    return (named || !whole) && HoldsCacheDirTag(aFd);
}

bool TWalkScheduler::LeftOutAsCache(TTurn& aTurn, TWalkNode& aNode, int aFd, const std::vector<char>& aBuffer,
                                    long aGot, TWalkProgress::TSlot& aSlot)
{
    if (!FRules.CacheTags || !aNode.FParent || !TaggedCache(aFd, aBuffer, aGot))
        return false;
    aNode.FState = TFolderState::fsExcluded;
    aNode.FOwnSize = aNode.FOwnAllocated = 0;
    aSlot.FFolders.fetch_sub(1, std::memory_order_relaxed); // counted as listed when it was opened
    aTurn.FNames.clear();
    aTurn.FSubFolders.clear();
    aTurn.FListed = &aNode; // handed over with nothing in it, which closes it
    aTurn.FFd = aFd;
    return true;
}

TWalkEntry TWalkScheduler::KeptEntry(const char* aName, const struct stat& aStat) const
{
    TWalkEntry entry = EntryOf(aName, aStat);
    if (entry.Inode != 0 && FRules.OtherMounts)
        entry.Inode = InodeWithin(entry.Inode, static_cast<std::uint64_t>(aStat.st_dev), FStartDevice);
    return entry;
}

void TWalkScheduler::Exclude(TWalkNode& aNode, int aFd, const char* aName, unsigned char aType, TMine aMine,
                             TTurn& aTurn)
{
    if (aType == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(aFd, aName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            aType = DT_DIR;
    }
    if (aType == DT_DIR)
        AddSubFolder(aTurn, aName, true);
    else if (aMine.FEntries) {
        aNode.FLeftOut = true;
        aMine.FEntries->Add(static_cast<std::uint32_t>(aNode.FIndex), {.Name = aName, .Kind = TEntryKind::ekExcluded});
    }
}

void TWalkScheduler::FinishShares(TBatchSet& aSet, TWalkNode& aNode, int& aError, TMine aMine)
{
    FinishBatches(aSet, aMine);
    if (aSet.FCounted) {
        aNode.FBytes = SaturatedAdd(aNode.FBytes, aSet.FBytes);
        aNode.FCounted = true;
    }
    if (aError == 0)
        aError = aSet.FError;
}

void TWalkScheduler::AddSubFolder(TTurn& aTurn, const char* aName, bool aExcluded) const
{
    const std::size_t length = std::strlen(aName);
    const std::uint32_t state =
        FReadsPaths && !aExcluded ? FRules.Names->Enter(aTurn.FRuleState, std::string_view(aName, length)) : 0;
    aTurn.FSubFolders.push_back({aTurn.FNames.size(), length, aExcluded, state});
    aTurn.FNames.append(aName, length);
}

// An entry the listing did not call a folder: looked up, then counted as a file (links and
// special files as files of size 0), kept, or (a folder after all) listed as a sub-folder.
void TWalkScheduler::Examine(TWalkNode& aNode, int aFd, const char* aName, unsigned char aType, TWalkTally& aTally,
                             int& aError, TMine aMine, TTurn& aTurn)
{
    struct stat st {};
    bool gone = false;
    const unsigned char listed = aType;
    if (!StatEntry(aFd, aName, st, aType, aError, gone)) {
        if (!gone && aMine.FEntries)
            aMine.FEntries->Add(static_cast<std::uint32_t>(aNode.FIndex), UnexaminedEntry(aName));
        return;
    }
    if (aType == DT_DIR) {
        AddSubFolder(aTurn, aName);
        return;
    }
    if (listed == DT_UNKNOWN)
        ++aTally.FFiles;
    const bool regular = aType == DT_REG;
    if (regular)
        aTally.TakeSpace(st);
    const std::int64_t size = regular ? static_cast<std::int64_t>(st.st_size) : 0;
    CountFile(aNode, size, FLimit, aTally);
    if (regular && size > FLimit)
        OfferLargest(aMine.FLargest, size, aNode, aName);
    if (aMine.FEntries)
        aMine.FEntries->Add(static_cast<std::uint32_t>(aNode.FIndex), KeptEntry(aName, st));
}

void TWalkScheduler::NoteOtherMount(const TWalkNode& aNode, const TMountIdentity& aId)
{
    std::lock_guard lock(FUnreadableLock);
    FOtherMounts.emplace_back(aNode.FIndex, DeviceNumberOf(aId));
}

void TWalkScheduler::List(TTurn& aTurn, std::vector<char>& aBuffer, TMine aMine)
{
    TWalkProgress::TSlot& slot = aMine.FSlot;
    TWalkNode& node = *aTurn.FOpening.FNode;
    const int fd = OpenToList(aTurn);
    if (fd < 0)
        return;
    constexpr std::uint64_t kSampleEvery = 32;
    if (slot.FFolders.fetch_add(1, std::memory_order_relaxed) % kSampleEvery == 0 && SampleDue())
        SampleFolder(node);

    std::string& names = aTurn.FNames;
    names.clear();
    aTurn.FSubFolders.clear();
    aTurn.FRuleState = node.FRuleState;
    int error = 0; // the first that left part of the folder unread
    // From its second read on, a folder's files are sized in shares by all threads.
    TBatchSet batches;
    std::string batch;
    std::size_t batchFiles = 0;
    int reads = 0;
    // Published once per read of the listing, not per file.
    TWalkTally tally;
    std::int64_t published = node.FBytes;
    unsigned seen = 0; // entries looked at, for an eye on a stop request now and then
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, aBuffer.data(), aBuffer.size());
        if (got < 0 && errno != ENOENT && error == 0)
            error = errno; // the rest of the folder is not counted
        if (got <= 0)
            break;
        const bool share = ++reads > 1 && FThreads > 1;
        if (reads == 1 && LeftOutAsCache(aTurn, node, fd, aBuffer, got, slot))
            return;
        for (long pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(aBuffer.data() + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (++seen % 64 == 0 && Stopped())
                break;
            unsigned char type = entry->d_type;
            if (FRulesByName && FRules.ExcludesName(aTurn.FRuleState, name)) {
                Exclude(node, fd, name, type, aMine, aTurn);
                continue;
            }
            if (type != DT_DIR && type != DT_UNKNOWN)
                ++tally.FFiles; // a file, whether sized here or in a share
            if (type == DT_REG && share) {
                batch.append(name, std::strlen(name) + 1);
                if (++batchFiles == kBatchFiles) {
                    HandOut(batches, node, fd, batch, aMine);
                    batchFiles = 0;
                }
                continue;
            }
            if (type == DT_DIR) {
                AddSubFolder(aTurn, name);
                continue;
            }
            if (type == DT_REG || type == DT_UNKNOWN || aMine.FEntries)
                Examine(node, fd, name, type, tally, error, aMine, aTurn);
            else
                CountFile(node, 0, FLimit, tally); // links and special files are files of size 0
        }
        tally.Publish(slot, node.FBytes - published);
        published = node.FBytes;
        if (FWholeListings && static_cast<long>(aBuffer.size()) - got >= kMaxEntrySize)
            break;
    }
    if (batchFiles > 0)
        HandOut(batches, node, fd, batch, aMine);
    if (reads > 1 && FThreads > 1)
        FinishShares(batches, node, error, aMine);
    if (error != 0 && node.FParent)
        NoteUnreadable(node, error);
    aTurn.FListed = &node;
    aTurn.FFd = fd;
}
