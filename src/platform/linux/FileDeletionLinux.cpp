// SPDX-License-Identifier: GPL-3.0-or-later
// Deletion on Linux: every name is opened relative to the open folder that holds it, with
// O_NOFOLLOW, so no call ever sees more than one name (PATH_MAX does not apply) and no link is
// followed; folders on the way to a collected path are opened with O_PATH, which needs only the
// right to pass through them. A file is removed with unlinkat without AT_REMOVEDIR, which never
// removes a folder.
#include "platform/FileDeletion.h"

#include "platform/linux/MountIdentity.h"
#include "platform/linux/PosixPath.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void CloseFd(int& aFd)
{
    if (aFd >= 0)
        ::close(aFd);
    aFd = -1;
}

bool IsLinkAt(int aDir, const char* aName)
{
    struct stat st {};
    return ::fstatat(aDir, aName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

struct TDeletionFolder::TImpl {
    int FFd = -1;
    int FParentFd = -1; // the folder that held it when it was opened; -1 for none
    bool FOwnsParent = false;
    std::string FName; // its name there
    dev_t FDevice = 0;
    ino_t FInode = 0;
    TMountIdentity FMount;

    ~TImpl()
    {
        CloseFd(FFd);
        if (FOwnsParent)
            CloseFd(FParentFd);
    }
};

TDeletionFolder::TDeletionFolder() = default;
TDeletionFolder::~TDeletionFolder() = default;
TDeletionFolder::TDeletionFolder(TDeletionFolder&&) noexcept = default;
TDeletionFolder& TDeletionFolder::operator=(TDeletionFolder&&) noexcept = default;

bool TDeletionFolder::Valid() const { return FImpl && FImpl->FFd >= 0; }

bool TDeletionFolder::List(std::vector<TDeletionEntry>& aEntries, int& aError) const
{
    aEntries.clear();
    aError = 0;
    if (!Valid()) {
        aError = EBADF;
        return false;
    }
    const int listFd = ::dup(FImpl->FFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        aError = errno;
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    ::rewinddir(dir); // the duplicate shares the position of the original
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            aError = errno;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(FImpl->FFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        aEntries.push_back({name, folder});
    }
    ::closedir(dir);
    return aError == 0;
}

int TDeletionFolder::DeleteEntry(const std::string& aName, std::int64_t& aBytes) const
{
    aBytes = 0;
    if (!FImpl || FImpl->FFd < 0)
        return EBADF;
    struct stat st {};
    const bool regular = ::fstatat(FImpl->FFd, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (::unlinkat(FImpl->FFd, aName.c_str(), 0) != 0)
        return errno;
    if (regular)
        aBytes = static_cast<std::int64_t>(st.st_size);
    return 0;
}

TSubFolderOpen TDeletionFolder::OpenSubFolder(const std::string& aName, TDeletionFolder& aSub) const
{
    aSub = TDeletionFolder();
    if (!Valid())
        return TSubFolderOpen::soFailed;
    int fd = ::openat(FImpl->FFd, aName.c_str(), kListFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TSubFolderOpen::soMissing;
        if (error == ELOOP || error == ENOTDIR) {
            struct stat st {};
            if (::fstatat(FImpl->FFd, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
                return TSubFolderOpen::soNotFolder;
        }
        return TSubFolderOpen::soFailed;
    }
    struct stat st {};
    const TMountIdentity mount = IdentityOf(fd);
    if (::fstat(fd, &st) != 0 || !mount.FValid) {
        ::close(fd);
        return TSubFolderOpen::soFailed;
    }
    if (!mount.SameAs(FImpl->FMount)) {
        ::close(fd);
        return TSubFolderOpen::soOtherMount;
    }
    auto impl = std::make_unique<TImpl>();
    impl->FFd = fd;
    impl->FParentFd = FImpl->FFd; // the caller keeps this folder open while it works below it
    impl->FName = aName;
    impl->FDevice = st.st_dev;
    impl->FInode = st.st_ino;
    impl->FMount = mount;
    aSub.FImpl = std::move(impl);
    return TSubFolderOpen::soFolder;
}

bool TDeletionFolder::StillInPlace() const
{
    if (!Valid())
        return false;
    if (FImpl->FParentFd < 0)
        return true;
    struct stat st {};
    return ::fstatat(FImpl->FParentFd, FImpl->FName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == FImpl->FDevice && st.st_ino == FImpl->FInode;
}

namespace {

// Goes from aDir (which it then holds) down the folders of aParts but the last, never through a
// link; what stops it, with aDir closed.
std::optional<TCollectedKind> WalkToParent(int& aDir, const std::vector<std::string>& aParts)
{
    for (std::size_t i = 0; i + 1 < aParts.size(); ++i) {
        const int next = ::openat(aDir, aParts[i].c_str(), kPassFlags);
        if (next < 0) {
            const int error = errno;
            TCollectedKind kind = TCollectedKind::ckUnreachable;
            if (IsLinkAt(aDir, aParts[i].c_str()))
                kind = TCollectedKind::ckLink;
            else if (error == ENOENT || error == ENOTDIR)
                kind = TCollectedKind::ckMissing;
            CloseFd(aDir);
            return kind;
        }
        CloseFd(aDir);
        aDir = next;
    }
    return std::nullopt;
}

// Opens the folder aName of aDir that was examined as aExamined: ckFolder with aFd and its mount,
// unless it is gone, a link, another folder by now (a swap in between is not worked on), or the
// top of another mount.
TCollectedKind OpenExaminedFolder(int aDir, const std::string& aName, const struct stat& aExamined,
                                  const TMountIdentity& aHolderMount, int& aFd, TMountIdentity& aMount)
{
    const int fd = ::openat(aDir, aName.c_str(), kListFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TCollectedKind::ckMissing;
        return IsLinkAt(aDir, aName.c_str()) ? TCollectedKind::ckLink : TCollectedKind::ckUnreachable;
    }
    struct stat opened {};
    const TMountIdentity mount = IdentityOf(fd);
    if (::fstat(fd, &opened) != 0 || opened.st_dev != aExamined.st_dev || opened.st_ino != aExamined.st_ino ||
        !mount.FValid || !aHolderMount.FValid) {
        ::close(fd);
        return TCollectedKind::ckUnreachable;
    }
    if (!mount.SameAs(aHolderMount)) {
        ::close(fd);
        return TCollectedKind::ckOtherMount;
    }
    aFd = fd;
    aMount = mount;
    return TCollectedKind::ckFolder;
}

} // namespace

TCollectedKind OpenCollectedItem(const std::string& aPath, TDeletionFolder& aFolder, TDeletionFolder& aHolder,
                                 std::string& aName)
{
    aFolder = TDeletionFolder();
    aHolder = TDeletionFolder();
    aName.clear();
    if (aPath.empty())
        return TCollectedKind::ckMissing;

    const std::vector<std::string> parts = SplitPath(aPath);
    const bool absolute = aPath[0] == '/';
    int dir = ::open(absolute ? "/" : ".", kPassFlags & ~O_NOFOLLOW);
    if (dir < 0)
        return TCollectedKind::ckUnreachable;

    if (parts.empty()) { // the root itself
        const int fd = ::open("/", kListFlags);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            CloseFd(dir);
            return TCollectedKind::ckUnreachable;
        }
        CloseFd(dir);
        auto impl = std::make_unique<TDeletionFolder::TImpl>();
        impl->FFd = fd;
        impl->FDevice = st.st_dev;
        impl->FInode = st.st_ino;
        impl->FMount = IdentityOf(fd);
        aFolder.FImpl = std::move(impl);
        return TCollectedKind::ckFolder;
    }

    if (const std::optional<TCollectedKind> refused = WalkToParent(dir, parts))
        return *refused;

    const std::string& name = parts.back();
    struct stat examined {};
    if (::fstatat(dir, name.c_str(), &examined, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        CloseFd(dir);
        return error == ENOENT || error == ENOTDIR ? TCollectedKind::ckMissing : TCollectedKind::ckUnreachable;
    }
    if (S_ISLNK(examined.st_mode)) {
        CloseFd(dir);
        return TCollectedKind::ckLink;
    }
    auto holder = std::make_unique<TDeletionFolder::TImpl>();
    holder->FFd = dir;
    holder->FMount = IdentityOf(dir);
    if (!S_ISDIR(examined.st_mode)) {
        aHolder.FImpl = std::move(holder);
        aName = name;
        return TCollectedKind::ckFile;
    }

    int fd = -1;
    TMountIdentity mount;
    if (const TCollectedKind kind = OpenExaminedFolder(dir, name, examined, holder->FMount, fd, mount);
        kind != TCollectedKind::ckFolder)
        return kind;
    auto impl = std::make_unique<TDeletionFolder::TImpl>();
    impl->FFd = fd;
    impl->FParentFd = holder->FFd;
    impl->FOwnsParent = true;
    holder->FFd = -1;
    impl->FName = name;
    impl->FDevice = examined.st_dev;
    impl->FInode = examined.st_ino;
    impl->FMount = mount;
    aFolder.FImpl = std::move(impl);
    return TCollectedKind::ckFolder;
}
