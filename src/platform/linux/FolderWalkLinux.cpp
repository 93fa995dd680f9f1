// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on Linux: every folder is opened relative to the open folder that lists it
// (openat with O_NOFOLLOW), listed once with getdents64, and its files are sized with fstatat
// relative to it, so no call ever sees a full path and paths of any length work. Several threads
// share one stack of folders still to be listed; a folder's descriptor stays open only while some
// of its sub-folders are still to be opened, and at most a fixed number are kept open: past that,
// a sub-folder is opened again from the nearest ancestor that is still open, one name at a time.
#include "platform/FolderWalk.h"

#include "platform/linux/MountIdentity.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/PosixPath.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kListBufferSize = 64 * 1024;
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
    default:
        return false;
    }
}

// The mount table, kept open during a walk: while no other file system is mounted below the start,
// the walk need not ask of every folder which mount it is on. The kernel marks the open table when
// anything is mounted or unmounted, so a mount made during the walk turns the checks back on.
class TMountWatch {
public:
    TMountWatch() : FFd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}
    ~TMountWatch()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TMountWatch(const TMountWatch&) = delete;
    TMountWatch& operator=(const TMountWatch&) = delete;

    // True if a mount point lies below the folder open as aDirFd, or if that cannot be told.
    bool MountsBelow(int aDirFd) const
    {
        if (FFd < 0)
            return true;
        std::string path(4096, '\0');
        const std::string link = "/proc/self/fd/" + std::to_string(aDirFd);
        const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= path.size() || path[0] != '/')
            return true; // too long to tell, or not reachable from our root
        path.resize(static_cast<std::size_t>(length));
        if (path.back() != '/')
            path += '/';
        std::string text;
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::read(FFd, chunk, sizeof chunk);
            if (got < 0)
                return true;
            if (got == 0)
                break;
            text.append(chunk, static_cast<std::size_t>(got));
        }
        const std::vector<TMountEntry> mounts = ParseMountInfo(text);
        if (mounts.empty())
            return true;
        for (const TMountEntry& mount : mounts)
            if (mount.MountPoint.size() > path.size() && mount.MountPoint.starts_with(path))
                return true;
        return false;
    }

    // True once the mount table has changed since it was opened.
    bool Changed() const
    {
        struct pollfd watch {FFd, POLLPRI, 0};
        return FFd < 0 || (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0);
    }

private:
    int FFd;
};

struct TNode {
    TNode* FParent = nullptr;
    std::size_t FIndex = 0;
    std::string FName;
    std::int64_t FBytes = 0;
    bool FCounted = false;
    // Set (before the sub-folders are published) only if the folder is kept open for them.
    int FFd = -1;
    // Sub-folders that still need this folder's descriptor, directly or, through a folder that was
    // not kept open, indirectly. The last one to let go closes the descriptor, or, for a folder
    // that was not kept open, lets go of its own parent in turn.
    std::atomic<int> FUsers{0};
};

class TWalk {
public:
    TWalk(std::int64_t aLimit, const std::atomic<bool>& aStopped, unsigned aMaxOpen)
        : FLimit(aLimit), FStopped(aStopped), FMaxOpen(static_cast<int>(std::max(aMaxOpen, 1u)))
    {
    }

    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

    ~TWalk()
    {
        // After a stop some folders may still be held open for sub-folders never reached.
        for (TNode& node : FNodes)
            if (node.FFd >= 0)
                ::close(node.FFd);
        if (!FRootListed && FRootFd >= 0)
            ::close(FRootFd); // stopped before the start was listed
    }

    void Run(int aRootFd, const TMountIdentity& aRootId, unsigned aThreads)
    {
        FRootId = aRootId;
        FRootFd = aRootFd;
        FWholeListings = ListsWholeFolderPerCall(aRootFd);
        FCheckMounts.store(FMounts.MountsBelow(aRootFd), std::memory_order_relaxed);
        FNodes.emplace_back();
        FStack.push_back(&FNodes.back());

        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < aThreads; ++i) {
            try {
                helpers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // fewer threads share the walk; the result is the same
            }
        }
        Work();
        for (std::thread& helper : helpers)
            helper.join();
    }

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
    bool Stopped() const { return FStopped.load(std::memory_order_relaxed); }

    // Next folder to list, or nullptr when the walk is over (or stopped).
    TNode* Pop()
    {
        std::unique_lock lock(FLock);
        for (;;) {
            if (Stopped()) {
                FIdle.notify_all();
                return nullptr;
            }
            if (!FStack.empty()) {
                TNode* node = FStack.back();
                FStack.pop_back();
                ++FBusy;
                if (++FPopped % 64 == 0 && !FCheckMounts.load(std::memory_order_relaxed) && FMounts.Changed())
                    FCheckMounts.store(true, std::memory_order_relaxed);
                return node;
            }
            if (FBusy == 0) {
                FIdle.notify_all();
                return nullptr;
            }
            // A stop request does not notify: look at the flag now and then.
            FIdle.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    void Work()
    {
        std::vector<char> buffer(kListBufferSize);
        std::string names;
        std::vector<std::pair<std::size_t, std::size_t>> subFolders;
        while (TNode* node = Pop()) {
            List(*node, buffer, names, subFolders);
            std::lock_guard lock(FLock);
            --FBusy;
            if (FBusy == 0 && FStack.empty())
                FIdle.notify_all();
        }
    }

    // One user of aNode's descriptor is done with it.
    void Release(TNode* aNode)
    {
        while (aNode && aNode->FUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (aNode->FFd >= 0) {
                ::close(aNode->FFd);
                aNode->FFd = -1;
                FOpen.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            aNode = aNode->FParent;
        }
    }

    // Opens aNode relative to its parent, or, if the parent was not kept open, relative to the
    // nearest ancestor that was (the chain of users keeps that one open until we are done).
    int Open(const TNode& aNode)
    {
        const TNode* parent = aNode.FParent;
        if (parent->FFd >= 0)
            return ::openat(parent->FFd, aNode.FName.c_str(), kDirFlags);
        std::vector<const TNode*> chain{&aNode};
        const TNode* anchor = parent;
        while (anchor->FFd < 0) {
            chain.push_back(anchor);
            anchor = anchor->FParent;
        }
        int current = anchor->FFd;
        bool own = false;
        for (std::size_t i = chain.size(); i-- > 0;) {
            const int next = ::openat(current, chain[i]->FName.c_str(), kDirFlags);
            if (own)
                ::close(current);
            if (next < 0)
                return -1;
            current = next;
            own = true;
            // Something mounted on an ancestor since it was listed must not lead the walk away.
            if (i > 0 && !IdentityOf(current).SameAs(FRootId)) {
                ::close(current);
                return -1;
            }
        }
        return current;
    }

    void CountFile(TNode& aNode, std::int64_t aSize) const
    {
        if (aSize > FLimit) {
            aNode.FBytes = SaturatedAdd(aNode.FBytes, aSize);
            aNode.FCounted = true;
        }
    }

    void List(TNode& aNode, std::vector<char>& aBuffer, std::string& aNames,
              std::vector<std::pair<std::size_t, std::size_t>>& aSubFolders)
    {
        int fd = -1;
        if (!aNode.FParent) {
            fd = FRootFd;
            FRootListed = true;
        } else {
            fd = Open(aNode);
            // A folder that vanished, became a link or cannot be opened contributes nothing; one on
            // another mounted file system is not entered.
            if (fd >= 0 && FCheckMounts.load(std::memory_order_relaxed) && !IdentityOf(fd).SameAs(FRootId)) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0) {
                Release(aNode.FParent);
                return;
            }
        }

        aNames.clear();
        aSubFolders.clear();
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, aBuffer.data(), aBuffer.size());
            if (got <= 0)
                break; // end of the listing, or the folder became unreadable: keep what we have
            for (long pos = 0; pos < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(aBuffer.data() + pos);
                pos += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (Stopped())
                    break;
                unsigned char type = entry->d_type;
                std::int64_t size = 0;
                if (type == DT_REG || type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue; // gone since the listing
                    if (S_ISDIR(st.st_mode))
                        type = DT_DIR;
                    else if (S_ISREG(st.st_mode))
                        size = st.st_size;
                }
                if (type == DT_DIR) {
                    const std::size_t length = std::strlen(name);
                    aSubFolders.emplace_back(aNames.size(), length);
                    aNames.append(name, length);
                } else {
                    // Links and special files are listed as files of size 0.
                    CountFile(aNode, size);
                }
            }
            if (FWholeListings && static_cast<long>(aBuffer.size()) - got >= kMaxEntrySize)
                break;
        }

        if (aSubFolders.empty() || Stopped()) {
            ::close(fd);
            if (aNode.FParent)
                Release(aNode.FParent);
            return;
        }

        // Keep this folder open for its sub-folders unless too many are open already; the start
        // is always kept.
        bool keep = true;
        if (FOpen.fetch_add(1, std::memory_order_relaxed) >= FMaxOpen && aNode.FParent) {
            keep = false;
            FOpen.fetch_sub(1, std::memory_order_relaxed);
        }
        aNode.FUsers.store(static_cast<int>(aSubFolders.size()), std::memory_order_relaxed);
        if (keep) {
            aNode.FFd = fd;
            if (aNode.FParent)
                Release(aNode.FParent);
        } else {
            ::close(fd); // sub-folders reopen through an ancestor; we hold on to our parent for them
        }

        std::lock_guard lock(FLock);
        // Pushed in reverse, so that they are listed in the order of the listing.
        for (std::size_t i = aSubFolders.size(); i-- > 0;) {
            TNode& child = FNodes.emplace_back();
            child.FParent = &aNode;
            child.FIndex = FNodes.size() - 1;
            child.FName.assign(aNames, aSubFolders[i].first, aSubFolders[i].second);
            FStack.push_back(&child);
        }
        FIdle.notify_all();
    }

    const std::int64_t FLimit;
    const std::atomic<bool>& FStopped;
    const int FMaxOpen;
    TMountIdentity FRootId;
    int FRootFd = -1;
    bool FRootListed = false; // from then on the start's descriptor is handled like any other
    bool FWholeListings = false;
    TMountWatch FMounts;
    std::atomic<bool> FCheckMounts{true}; // ask every folder which mount it is on
    unsigned FPopped = 0;
    std::atomic<int> FOpen{0};

    std::mutex FLock;
    std::condition_variable FIdle;
    std::deque<TNode> FNodes;   // every folder found, each after its parent
    std::vector<TNode*> FStack; // folders still to be listed
    unsigned FBusy = 0;
};

unsigned DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 2u, 8u);
}

} // namespace

TFolderWalk WalkFolderTree(const std::string& aPath, std::int64_t aFileSizeLimit,
                           const std::atomic<bool>& aStopped, unsigned aThreads, unsigned aMaxOpenDirs)
{
    TFolderWalk result;
    TFd root = OpenDirectory(aPath, O_NOFOLLOW);
    if (!root.Valid()) {
        TParentDir parent = OpenParentDir(aPath);
        struct stat st {};
        if (parent.Valid() && parent.Name() != "/"
            && ::fstatat(parent.Fd(), parent.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            result.FStart = TWalkStart::wsLink;
        return result;
    }
    const TMountIdentity rootId = IdentityOf(root.Get());
    if (!rootId.FValid)
        return result;
    result.FStart = TWalkStart::wsFolder;

    TWalk walk(aFileSizeLimit, aStopped, aMaxOpenDirs);
    // The walk owns the start's descriptor from here and closes it with the folder's last user.
    walk.Run(root.Release(), rootId, aThreads == 0 ? DefaultThreads() : aThreads);
    result.FFolders = walk.TakeFolders();
    return result;
}

TStartKind ExamineStartFolder(const std::string& aPath, std::string& aReason)
{
    aReason.clear();
    if (aPath.empty()) {
        aReason = std::strerror(ENOENT);
        return TStartKind::skMissing;
    }
    TParentDir parent = OpenParentDir(aPath);
    struct stat st {};
    if (!parent.Valid() || ::fstatat(parent.Fd(), parent.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        aReason = std::strerror(errno);
        return TStartKind::skMissing;
    }
    if (S_ISLNK(st.st_mode))
        return TStartKind::skLink;
    if (!S_ISDIR(st.st_mode)) {
        aReason = std::strerror(ENOTDIR);
        return TStartKind::skNotFolder;
    }
    TFd dir = OpenDirectory(aPath, O_NOFOLLOW);
    if (!dir.Valid()) {
        aReason = std::strerror(errno);
        return TStartKind::skUnreadable;
    }
    return TStartKind::skFolder;
}

std::string FolderKeyOf(const std::string& aPath)
{
    const std::string key = LexicalAbsolutePath(aPath);
    return key.empty() ? aPath : key; // no way to make it absolute: keep it as given
}

std::vector<std::string> FolderKeysAboveUpToMount(const std::string& aStartKey)
{
    std::vector<std::string> keys;
    TFd start = OpenDirectory(aStartKey, O_NOFOLLOW);
    if (!start.Valid())
        return keys;
    const TMountIdentity startId = IdentityOf(start.Get());
    if (!startId.FValid)
        return keys;
    std::string current = aStartKey;
    while (current != "/" && !current.empty()) {
        std::size_t cut = current.rfind('/');
        if (cut == std::string::npos)
            break;
        std::string parent = current.substr(0, cut);
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        if (parent.empty())
            parent = "/";
        TFd dir = OpenDirectory(parent);
        if (!dir.Valid() || !IdentityOf(dir.Get()).SameAs(startId))
            break;
        keys.push_back(parent);
        current = std::move(parent);
    }
    return keys;
}
