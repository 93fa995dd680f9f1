// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on Linux: where it starts, and the keys of the folders at and above its start.
// Every folder is opened relative to the open folder that lists it (openat with O_NOFOLLOW),
// listed once with getdents64, and its files are sized with fstatat relative to it, so no call ever
// sees a full path and paths of any length work. Every opened folder's mount is checked on its
// descriptor. The parts: WalkScheduler (the threads and the folders still to be listed),
// WalkFolderCache (the folders kept open, and reopening through ".."), WalkDescriptorBudget (the
// descriptors all walks of the process share).
#include "platform/FolderWalk.h"

#include "platform/PathUtil.h"
#include "platform/WalkShared.h"
#include "platform/WalkThreads.h"
#include "platform/linux/MountIdentity.h"
#include "platform/linux/PosixPath.h"
#include "platform/linux/WalkDescriptorBudget.h"
#include "platform/linux/WalkScheduler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A start path that ends in a separator names what a link there points to, as the system
// resolves it: only then is the last component followed.
bool FollowsLast(const std::string& aPath) { return aPath.size() > 1 && aPath.back() == '/'; }

// The lexical parent of a key ("/" for a name right below the root).
std::string ParentKey(const std::string& aKey) { return ParentFolderOf(aKey, "/"); }

// Bars aResult's way at the aAt-th name (0: the start) for aBar.
void BarWay(TFolderWalk& aResult, TWayBar aBar, std::size_t aAt, int aError = 0)
{
    aResult.FWayBar = aBar;
    aResult.FWayBarAt = aAt;
    if (aBar == TWayBar::wbUnreadable)
        aResult.FWayReason = std::strerror(aError);
}

// Why aName of the open folder aDir could not be opened as a folder (aError): what stands there.
TWayBar BarOf(int aDir, const std::string& aName, int& aError)
{
    struct stat st {};
    if (::fstatat(aDir, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        aError = errno;
        return aError == ENOENT || aError == ENOTDIR ? TWayBar::wbGone : TWayBar::wbUnreadable;
    }
    if (S_ISLNK(st.st_mode))
        return TWayBar::wbLink;
    if (!S_ISDIR(st.st_mode))
        return TWayBar::wbNotFolder;
    return TWayBar::wbUnreadable;
}

// From the open start aDir (identity aId) down the names of aOptions.WayDown, each opened in the
// folder before it without following a link and checked to lie on the start's file system:
// the folder the last name leads to, with its identity and own facts in aId and aFacts. An
// invalid descriptor when the way is barred (told in aResult) or no descriptor is left.
TFd GoDown(TFd aDir, TMountIdentity& aId, TOwnFacts& aFacts, const TWalkOptions& aOptions, TFolderWalk& aResult)
{
    if (aOptions.StartDevice != 0 && DeviceNumberOf(aId) != aOptions.StartDevice) {
        BarWay(aResult, TWayBar::wbOtherMount, 0);
        return {};
    }
    const TMountIdentity start = aId;
    for (std::size_t i = 0; i < aOptions.WayDown.size(); ++i) {
        const std::string& name = aOptions.WayDown[i];
        // Only a plain name goes one folder down.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            BarWay(aResult, TWayBar::wbGone, i + 1);
            return {};
        }
        TFd next(::openat(aDir.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int error = errno;
        if (!next.Valid()) {
            if (OutOfDescriptors(error)) {
                aResult.FOutOfDescriptors = true;
                return {};
            }
            const TWayBar bar = BarOf(aDir.Get(), name, error);
            BarWay(aResult, bar, i + 1, error);
            if (bar == TWayBar::wbLink && i + 1 == aOptions.WayDown.size())
                aResult.FStart = TWalkStart::wsLink;
            return {};
        }
        aId = IdentityOf(next.Get(), aFacts);
        if (!aId.FValid) {
            BarWay(aResult, TWayBar::wbUnreadable, i + 1, errno);
            return {};
        }
        if (!aOptions.Rules.OtherMounts && !aId.SameAs(start)) {
            BarWay(aResult, TWayBar::wbOtherMount, i + 1);
            return {};
        }
        aDir = std::move(next);
    }
    return aDir;
}

// The path of the folder at the end of aOptions.WayDown from aPath, for the walk's progress.
std::string WalkedPath(const std::string& aPath, const TWalkOptions& aOptions)
{
    std::string path = aPath;
    for (const std::string& name : aOptions.WayDown) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
    }
    return path;
}

} // namespace

TFolderWalk WalkFolderTree(const std::string& aPath, const std::atomic<bool>& aStopped, const TWalkOptions& aOptions)
{
    TFolderWalk result;
    TDescriptorBudget& budget = TDescriptorBudget::Process(); // raises the limit before the first open
    TFd root = OpenDirectory(aPath, FollowsLast(aPath) ? 0 : O_NOFOLLOW);
    if (!root.Valid()) {
        if (OutOfDescriptors(errno)) {
            result.FOutOfDescriptors = true;
            return result;
        }
        int error = errno;
        TParentDir parent = OpenParentDir(aPath);
        TWayBar bar = TWayBar::wbGone;
        if (!parent.Valid())
            error = errno;
        else if (parent.Name() != "/")
            bar = BarOf(parent.Fd(), parent.Name(), error);
        if (bar == TWayBar::wbLink)
            result.FStart = TWalkStart::wsLink;
        else if (bar == TWayBar::wbGone && error != ENOENT && error != ENOTDIR)
            bar = TWayBar::wbUnreadable;
        if (!aOptions.WayDown.empty() || aOptions.StartDevice != 0)
            BarWay(result, bar, 0, error);
        return result;
    }
    TOwnFacts rootFacts;
    TMountIdentity rootId = IdentityOf(root.Get(), rootFacts);
    if (!rootId.FValid)
        return result;
    if (!aOptions.WayDown.empty() || aOptions.StartDevice != 0) {
        root = GoDown(std::move(root), rootId, rootFacts, aOptions, result);
        if (!root.Valid())
            return result;
    }
    result.FStart = TWalkStart::wsFolder;

    TWalkProgress ownProgress;
    if (aOptions.Progress)
        aOptions.Progress->SetSizeLimit(aOptions.FileSizeLimit);
    TWalkScheduler walk(aOptions, aStopped, budget, aOptions.Progress ? *aOptions.Progress : ownProgress,
                        WalkedPath(aPath, aOptions));
    // The walk owns the start's descriptor from here and closes it when it ends.
    const unsigned threads =
        ThreadsWithinDescriptorLimit(aOptions.Threads == 0 ? DefaultWalkThreads() : aOptions.Threads);
    walk.Run(root.Release(), rootId, rootFacts, threads);
    std::vector<TWalkFile> largest = walk.TakeLargest();
    // Taking the folders closes what the walk still holds open: a walk that ran out of
    // descriptors gives them back before anything else is done.
    result.FFolders = walk.TakeFolders();
    result.FFolderFacts = walk.TakeFolderFacts();
    walk.ReleaseFolders();
    if (aOptions.KeepEntries) {
        result.FStartDevice = DeviceNumberOf(rootId);
        result.FEntries = walk.TakeEntries(result.FFolders.size());
        result.FOtherMounts = walk.TakeOtherMounts();
    }
    result.FLargest = MergeLargestFiles(std::move(largest), result.FFolders, aOptions.LargestFiles);
    result.FUnreadable = walk.Unreadable();
    result.FUnreadableFolders = walk.TakeUnreadableFolders();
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
        const int error = errno;
        aReason = std::strerror(error);
        // Only a name that is not there is missing; a refusal says nothing about it.
        return error == ENOENT || error == ENOTDIR ? TStartKind::skMissing : TStartKind::skUnexamined;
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

bool FolderHoldsCacheDirTag(const std::string& aFolder)
{
    const TFd dir = OpenDirectory(aFolder, FollowsLast(aFolder) ? 0 : O_NOFOLLOW);
    return dir.Valid() && HoldsCacheDirTag(dir.Get());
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
