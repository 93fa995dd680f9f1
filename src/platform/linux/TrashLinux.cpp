// SPDX-License-Identifier: GPL-3.0-or-later
// Move to Trash on Linux. The item is reached one name at a time from the root with O_PATH and
// O_NOFOLLOW, exactly as the permanent deletion reaches it, and is renamed (never copied) from the
// folder descriptor that holds it into the trash's files/ folder with RENAME_NOREPLACE, so a link
// swapped into its path cannot redirect the move and nothing in the trash is ever overwritten.
//
// Which trash: the home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) when it lies on
// the item's file system (same device and, where the kernel tells it, same mount, since a rename
// cannot cross either); otherwise a trash at the top of the item's file system, found while
// walking down: the highest folder on the way that is on the same file system as every folder
// below it. There $topdir/.Trash/$uid is used when .Trash is a real folder (not a link) with the
// sticky bit and $uid in it is a folder of ours, else $topdir/.Trash-$uid, which must be a real
// folder of ours. Missing trash folders are made with mode 0700.
//
// Each trashed item gets info/NAME.trashinfo, written (O_EXCL) and flushed to disk before the item
// moves: "[Trash Info]", Path= (absolute for the home trash, relative to $topdir for the others,
// percent-encoded byte by byte, non-UTF-8 names included) and DeletionDate= in local time. NAME
// is the item's own name; when the trash already holds it (an info file or an entry in files/),
// the next of "base.2.ext", "base.3.ext", ... is taken (a folder or a name without an extension:
// "name.2"), so the file type stays visible. A name too long for ".trashinfo" to fit in 255 bytes
// has its base shortened, at a character boundary where the name is UTF-8.
//
// Outcomes: a trash that cannot be found, made or written (the info file included) is toNoTrash
// with the failing step's errno, as is a rename that the kernel refuses with EXDEV (the trash
// turned out not to be on the item's file system after all). Any other failed rename is toFailed,
// and the info file written for it is removed again.
#include "platform/Trash.h"

#include "platform/Utf8.h"
#include "platform/linux/MountIdentity.h"
#include "platform/linux/PosixPath.h"
#include "platform/linux/UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Trash folders are only worked in through *at calls: passing through them is all that is needed.
constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::string_view kInfoExtension = ".trashinfo";
// A name in files/ must leave room for its info file's name.
constexpr std::size_t kMaxTrashName = NAME_MAX - kInfoExtension.size();
// How many numbered names are tried before giving up on a trash that holds them all.
constexpr unsigned kMaxNameTries = 100000;

// Same device and, where both report one, same mount: only then can a rename move between them.
bool SameFileSystem(const TMountIdentity& aOne, const TMountIdentity& aOther)
{
    if (!aOne.FValid || !aOther.FValid || aOne.FDevice != aOther.FDevice)
        return false;
    return !(aOne.FHasMount && aOther.FHasMount) || aOne.FMount == aOther.FMount;
}

// What the name aName in aDir is itself (a link is not followed; a mount on it is crossed).
struct TEntry {
    mode_t FMode = 0;
    TMountIdentity FId;
};

int StatEntry(int aDir, const std::string& aName, TEntry& aEntry)
{
    struct statx stx {};
    if (::statx(aDir, aName.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID, &stx) != 0)
        return errno;
    aEntry.FMode = stx.stx_mode;
    aEntry.FId.FDevice = (std::uint64_t{stx.stx_dev_major} << 32) | stx.stx_dev_minor;
    aEntry.FId.FHasMount = (stx.stx_mask & STATX_MNT_ID) != 0;
    aEntry.FId.FMount = stx.stx_mnt_id;
    aEntry.FId.FInode = stx.stx_ino;
    aEntry.FId.FValid = true;
    return 0;
}

bool IsLinkAt(int aDir, const std::string& aName)
{
    struct stat st {};
    return ::fstatat(aDir, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The parts [aFrom, aTo) joined with '/'.
std::string JoinParts(const std::vector<std::string>& aParts, std::size_t aFrom, std::size_t aTo)
{
    std::string joined;
    for (std::size_t i = aFrom; i < aTo; ++i) {
        if (i > aFrom)
            joined += '/';
        joined += aParts[i];
    }
    return joined;
}

// Every byte but the unreserved characters of a URI and '/' as %XX.
std::string PercentEncode(std::string_view aPath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = "-_.!~*'()/";
    std::string out;
    out.reserve(aPath.size());
    for (const char c : aPath) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (alnum || kKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// aText cut to at most aMax bytes (at least one kept), not inside a UTF-8 sequence.
std::string CutName(const std::string& aText, std::size_t aMax)
{
    // A name that would lose its only character keeps its first byte: a name is never empty.
    return aText.substr(0, std::max(Utf8CutLength(aText, aMax), std::min(aMax, std::size_t{1})));
}

// The aNumber-th name tried in the trash for aName (1: the name itself, shortened if need be).
std::string TrashName(const std::string& aName, bool aIsFolder, unsigned aNumber)
{
    std::string base = aName;
    std::string extension;
    if (!aIsFolder) {
        const std::size_t dot = aName.rfind('.');
        if (dot != std::string::npos && dot > 0 && dot + 1 < aName.size()) {
            base = aName.substr(0, dot);
            extension = aName.substr(dot);
        }
    }
    const std::string suffix = aNumber > 1 ? "." + std::to_string(aNumber) : std::string();
    if (suffix.size() + extension.size() >= kMaxTrashName) { // an extension that long is part of the base
        base = aName;
        extension.clear();
    }
    return CutName(base, kMaxTrashName - suffix.size() - extension.size()) + suffix + extension;
}

std::string InfoText(const std::string& aPath)
{
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + PercentEncode(aPath) + "\nDeletionDate=" + date + "\n";
}

// Writes the whole of aText; 0 or the errno of the failing write.
int WriteAll(int aFd, std::string_view aText)
{
    while (!aText.empty()) {
        const ssize_t written = ::write(aFd, aText.data(), aText.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        aText.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Opens the folder aName in aParent, made with mode 0700 first when it is missing. 0 or the errno.
int OpenOrMakeFolder(int aParent, const std::string& aName, int aFlags, TFd& aFolder)
{
    if (::mkdirat(aParent, aName.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    aFolder = TFd(::openat(aParent, aName.c_str(), aFlags));
    return aFolder.Valid() ? 0 : errno;
}

// A trash ready to take the item.
struct TTrashPlace {
    TFd FFiles;
    TFd FInfo;
    std::string FFilesPath; // the files/ folder's full path
    std::string FInfoPath;  // the item's original path as its info file records it
};

// files/ and info/ in the trash folder aTrash (made when missing); files/ must lie on the item's
// file system. 0 or the errno.
int OpenTrashParts(int aTrash, int aFlags, const TMountIdentity& aItemFs, TTrashPlace& aPlace)
{
    if (const int error = OpenOrMakeFolder(aTrash, "files", aFlags, aPlace.FFiles))
        return error;
    if (!SameFileSystem(IdentityOf(aPlace.FFiles.Get()), aItemFs))
        return EXDEV;
    return OpenOrMakeFolder(aTrash, "info", aFlags, aPlace.FInfo);
}

// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; "" when there is no home.
std::string HomeTrashPath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return std::string(dataHome) + "/Trash";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/Trash";
}

enum class THomeTrash { htElsewhere, htReady, htFailed };

// The home trash when it is (or, made now, would be) on the item's file system. Its path is the
// user's own setting, so links in it are followed.
THomeTrash OpenHomeTrash(const TMountIdentity& aItemFs, TTrashPlace& aPlace, int& aError)
{
    const std::string path = HomeTrashPath();
    if (path.empty())
        return THomeTrash::htElsewhere;
    const std::vector<std::string> parts = SplitPath(path);
    TFd dir(::open("/", kDirFlags));
    if (!dir.Valid())
        return THomeTrash::htElsewhere;
    // The nearest part that exists tells the file system that a new trash would be made on.
    std::size_t found = 0;
    int error = 0;
    for (; found < parts.size(); ++found) {
        TFd next(::openat(dir.Get(), parts[found].c_str(), kDirFlags));
        if (!next.Valid()) {
            error = errno;
            break;
        }
        dir = std::move(next);
    }
    if (!SameFileSystem(IdentityOf(dir.Get()), aItemFs))
        return THomeTrash::htElsewhere;
    if (error != 0 && error != ENOENT) {
        aError = error;
        return THomeTrash::htFailed;
    }
    for (; found < parts.size(); ++found) {
        TFd next;
        if ((aError = OpenOrMakeFolder(dir.Get(), parts[found], kDirFlags, next)) != 0)
            return THomeTrash::htFailed;
        dir = std::move(next);
    }
    if ((aError = OpenTrashParts(dir.Get(), kDirFlags, aItemFs, aPlace)) != 0)
        return THomeTrash::htFailed;
    aPlace.FFilesPath = "/" + JoinParts(parts, 0, parts.size()) + "/files";
    return THomeTrash::htReady;
}

// A folder of the trash at the top of a file system: a real folder (a link is never followed)
// owned by this user. 0 or the errno.
int OpenOwnTrashFolder(int aParent, const std::string& aName, const TMountIdentity& aItemFs, TTrashPlace& aPlace)
{
    TFd folder;
    if (const int error = OpenOrMakeFolder(aParent, aName, kDirFlags | O_NOFOLLOW, folder))
        return error;
    struct stat st {};
    if (::fstat(folder.Get(), &st) != 0)
        return errno;
    if (st.st_uid != ::geteuid())
        return EPERM;
    if (!SameFileSystem(IdentityOf(folder.Get()), aItemFs))
        return EXDEV;
    return OpenTrashParts(folder.Get(), kDirFlags | O_NOFOLLOW, aItemFs, aPlace);
}

// $topdir/.Trash/$uid when .Trash passes its checks, else $topdir/.Trash-$uid. 0 or the errno of
// the last step that failed.
int OpenTopTrash(int aTop, const std::string& aTopPath, const TMountIdentity& aItemFs, TTrashPlace& aPlace)
{
    const std::string uid = std::to_string(::geteuid());
    // .Trash is shared by every user: it must be a real folder with the sticky bit, which only
    // lets each user remove his own entries. It is never made here.
    TFd shared(::openat(aTop, ".Trash", kDirFlags | O_NOFOLLOW));
    struct stat st {};
    if (shared.Valid() && ::fstat(shared.Get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        SameFileSystem(IdentityOf(shared.Get()), aItemFs)) {
        TTrashPlace place;
        if (OpenOwnTrashFolder(shared.Get(), uid, aItemFs, place) == 0) {
            place.FFilesPath = aTopPath + "/.Trash/" + uid + "/files";
            aPlace = std::move(place);
            return 0;
        }
    }
    const std::string own = ".Trash-" + uid;
    if (const int error = OpenOwnTrashFolder(aTop, own, aItemFs, aPlace))
        return error;
    aPlace.FFilesPath = aTopPath + "/" + own + "/files";
    return 0;
}

TTrashResult Result(TTrashOutcome aOutcome, int aCode = 0) { return {aOutcome, aCode, {}}; }

// renameat2 with RENAME_NOREPLACE; where the file system does not offer it, a plain rename after
// looking that the target is free (only this user writes in the trash folder).
int RenameNoReplace(int aFromDir, const std::string& aFrom, int aToDir, const std::string& aTo)
{
    if (::renameat2(aFromDir, aFrom.c_str(), aToDir, aTo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    struct stat st {};
    if (::fstatat(aToDir, aTo.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return error;
    return ::renameat(aFromDir, aFrom.c_str(), aToDir, aTo.c_str()) == 0 ? 0 : errno;
}

// Writes the info file and moves the item under the first free name.
TTrashResult MoveInto(TTrashPlace& aPlace, int aHolder, const std::string& aName, bool aIsFolder)
{
    const std::string info = InfoText(aPlace.FInfoPath);
    for (unsigned number = 1; number <= kMaxNameTries; ++number) {
        const std::string name = TrashName(aName, aIsFolder, number);
        const std::string infoName = name + std::string(kInfoExtension);
        const int fd =
            ::openat(aPlace.FInfo.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Result(TTrashOutcome::toNoTrash, errno);
        }
        int error = WriteAll(fd, info);
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0 && errno != EINTR)
            error = errno;
        if (error == 0)
            error = RenameNoReplace(aHolder, aName, aPlace.FFiles.Get(), name);
        if (error == 0)
            return {TTrashOutcome::toTrashed, 0, aPlace.FFilesPath + "/" + name};
        ::unlinkat(aPlace.FInfo.Get(), infoName.c_str(), 0);
        if (error == EEXIST)
            continue; // files/ holds that name without an info file: the next name
        if (error == ENOENT)
            return Result(TTrashOutcome::toMissing);
        return Result(error == EXDEV ? TTrashOutcome::toNoTrash : TTrashOutcome::toFailed, error);
    }
    return Result(TTrashOutcome::toFailed, EEXIST);
}

} // namespace

TTrashResult MoveToTrash(const std::string& aPath, bool aIsFolder)
{
    const std::vector<std::string> parts = SplitPath(aPath);
    if (aPath.empty() || aPath[0] != '/' || parts.empty())
        return Result(TTrashOutcome::toFailed, EINVAL);
    for (const std::string& part : parts)
        if (part == "." || part == "..")
            return Result(TTrashOutcome::toFailed, EINVAL); // a collected path is a clean key

    // The folders on the way, never through a link. The top of the holder's file system is the
    // first folder after the last change of file system.
    TFd dir(::open("/", kPassFlags & ~O_NOFOLLOW));
    if (!dir.Valid())
        return Result(TTrashOutcome::toFailed, errno);
    TMountIdentity dirFs = IdentityOf(dir.Get());
    TFd top(::dup(dir.Get()));
    std::size_t topParts = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        TFd next(::openat(dir.Get(), parts[i].c_str(), kPassFlags));
        if (!next.Valid()) {
            const int error = errno;
            if (IsLinkAt(dir.Get(), parts[i]))
                return Result(TTrashOutcome::toLink);
            if (error == ENOENT || error == ENOTDIR)
                return Result(TTrashOutcome::toMissing);
            return Result(TTrashOutcome::toFailed, error);
        }
        const TMountIdentity nextFs = IdentityOf(next.Get());
        if (!SameFileSystem(nextFs, dirFs)) {
            top = TFd(::dup(next.Get()));
            topParts = i + 1;
        }
        dir = std::move(next);
        dirFs = nextFs;
    }
    if (!top.Valid())
        return Result(TTrashOutcome::toFailed, EMFILE);
    if (!dirFs.FValid)
        return Result(TTrashOutcome::toFailed, EIO);

    const std::string& name = parts.back();
    TEntry item;
    if (const int error = StatEntry(dir.Get(), name, item))
        return error == ENOENT || error == ENOTDIR ? Result(TTrashOutcome::toMissing)
                                                   : Result(TTrashOutcome::toFailed, error);
    if (S_ISLNK(item.FMode))
        return Result(TTrashOutcome::toLink);
    if (S_ISDIR(item.FMode) != aIsFolder)
        return Result(TTrashOutcome::toKindChanged);
    if (!SameFileSystem(item.FId, dirFs))
        return Result(TTrashOutcome::toOtherMount); // a mount point (or a file mounted over another)

    TTrashPlace place;
    int error = 0;
    switch (OpenHomeTrash(dirFs, place, error)) {
    case THomeTrash::htReady: place.FInfoPath = "/" + JoinParts(parts, 0, parts.size()); break;
    case THomeTrash::htFailed: return Result(TTrashOutcome::toNoTrash, error);
    case THomeTrash::htElsewhere:
        if ((error = OpenTopTrash(top.Get(), topParts == 0 ? "" : "/" + JoinParts(parts, 0, topParts), dirFs, place)) !=
            0)
            return Result(TTrashOutcome::toNoTrash, error);
        place.FInfoPath = JoinParts(parts, topParts, parts.size());
        break;
    }
    return MoveInto(place, dir.Get(), name, aIsFolder);
}
