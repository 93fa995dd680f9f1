// SPDX-License-Identifier: GPL-3.0-or-later
// The new file is made with O_TMPFILE in the target's folder and given its name with linkat
// (through /proc/self/fd, which needs no privilege) only when it is complete: straight at the
// target when nothing is there, else at a short hidden name that rename then puts over the
// target. A file system without O_TMPFILE gets a short hidden name from the start. Every path is
// reached through the folder's descriptor, so paths of any length work.
#include "platform/NewFileBeside.h"

#include "platform/PathUtil.h"
#include "platform/linux/PosixPath.h"
#include "platform/linux/RemoveOnSignal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A short hidden name in the folder, likely free.
std::string ShortName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = ".quarvel-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

std::string ProcPathOf(int aFd) { return "/proc/self/fd/" + std::to_string(aFd); }

// Gives the unnamed file aFd the name aName in aFolder; false with errno.
bool LinkUnnamed(int aFd, int aFolder, const std::string& aName)
{
    if (::linkat(AT_FDCWD, ProcPathOf(aFd).c_str(), aFolder, aName.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // No /proc: the descriptor itself, which needs the right to search any folder.
    return ::linkat(aFd, "", aFolder, aName.c_str(), AT_EMPTY_PATH) == 0;
}

// The file aFd's name aName in aFolder, held for removal on a signal while it is that file.
int HoldName(int aFolder, const std::string& aName, int aFd)
{
    struct stat st {};
    return ::fstat(aFd, &st) == 0 ? HoldForRemovalOnSignal(aFolder, aName, st.st_dev, st.st_ino) : -1;
}

// Removes aName from aFolder if it is still the file aFd.
void RemoveIfStill(int aFolder, const std::string& aName, int aFd)
{
    struct stat named {};
    struct stat open {};
    if (::fstatat(aFolder, aName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(aFd, &open) == 0 &&
        named.st_dev == open.st_dev && named.st_ino == open.st_ino)
        ::unlinkat(aFolder, aName.c_str(), 0);
}

} // namespace

TWriteTarget ExamineWriteTarget(const std::string& aPath)
{
    TWriteTarget target;
    target.Path = aPath;
    if (aPath.empty()) {
        target.Kind = TTargetKind::tkNoFolder;
        target.Error = ENOENT;
        return target;
    }
    if (aPath.back() == '/') {
        target.Kind = TTargetKind::tkFolder;
        return target;
    }
    TParentDir parent = OpenParentDir(aPath);
    if (!parent.Valid()) {
        target.Kind = errno == ENOENT || errno == ENOTDIR ? TTargetKind::tkNoFolder : TTargetKind::tkUnexamined;
        target.Error = errno;
        return target;
    }
    const long nameMax = ::fpathconf(parent.Fd(), _PC_NAME_MAX);
    if (nameMax > 0 && parent.Name().size() > static_cast<std::size_t>(nameMax)) {
        target.Kind = TTargetKind::tkNameTooLong;
        target.NameMax = static_cast<std::uint64_t>(nameMax);
        return target;
    }
    struct stat st {};
    if (::fstatat(parent.Fd(), parent.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        target.Error = errno;
        target.Kind = errno == ENOENT ? TTargetKind::tkNew
            : errno == ENAMETOOLONG   ? TTargetKind::tkNameTooLong
                                      : TTargetKind::tkUnexamined;
        if (target.Kind == TTargetKind::tkNameTooLong)
            target.NameMax = nameMax > 0 ? static_cast<std::uint64_t>(nameMax) : NAME_MAX;
        return target;
    }
    if (S_ISLNK(st.st_mode)) {
        // The file the link leads to is written, and the link stays a link.
        char* real = ::realpath(aPath.c_str(), nullptr);
        if (!real) {
            target.Kind = TTargetKind::tkDanglingLink;
            target.Error = errno;
            return target;
        }
        target.Path = real;
        std::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
        if (::stat(target.Path.c_str(), &st) != 0) {
            target.Kind = TTargetKind::tkDanglingLink;
            target.Error = errno;
            return target;
        }
    }
    target.Kind = S_ISDIR(st.st_mode) ? TTargetKind::tkFolder
        : S_ISREG(st.st_mode)         ? TTargetKind::tkFile
                                      : TTargetKind::tkSpecial;
    return target;
}

std::unique_ptr<TNewFileBeside> TNewFileBeside::Create(const std::string& aTarget, TFileError& aError)
{
    const std::string folderPath = ParentFolderOf(aTarget, ".");
    TParentDir parent = OpenParentDir(aTarget);
    if (!parent.Valid()) {
        aError = {errno, folderPath};
        return nullptr;
    }
    // An unnamed file, where the file system offers them and /proc can give it a name later.
    int fd = ::openat(parent.Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::access(ProcPathOf(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    std::string name;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            name = ShortName();
            fd = ::openat(parent.Fd(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    // The folder stays open for the name to come; its descriptor is the object's own.
    const int folder = fd >= 0 ? ::fcntl(parent.Fd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0 || folder < 0) {
        aError = {errno, folderPath};
        if (fd >= 0) {
            if (!name.empty())
                ::unlinkat(parent.Fd(), name.c_str(), 0);
            ::close(fd);
        }
        return nullptr;
    }
    std::unique_ptr<TNewFileBeside> file(new TNewFileBeside(fd, aTarget));
    file->FTargetName = parent.Name();
    file->FFolder = folder;
    if (!name.empty()) {
        file->FName = name;
        file->FSignalSlot = HoldName(static_cast<int>(file->FFolder), name, fd);
    }
    return file;
}

TNewFileBeside::~TNewFileBeside()
{
    const int fd = static_cast<int>(FHandle);
    const int folder = static_cast<int>(FFolder);
    if (!FInPlace && !FName.empty())
        RemoveIfStill(folder, FName, fd);
    ReleaseRemovalOnSignal(FSignalSlot);
    ::close(fd);
    if (folder >= 0)
        ::close(folder);
}

TFileError TNewFileBeside::PutInPlace()
{
    const int fd = static_cast<int>(FHandle);
    const int folder = static_cast<int>(FFolder);
    if (FName.empty()) {
        // Nothing at the target: the file gets its name there at once (it fails if something came).
        if (LinkUnnamed(fd, folder, FTargetName)) {
            FInPlace = true;
        } else if (errno != EEXIST) {
            return {errno, FTarget};
        } else {
            for (int attempt = 0; attempt < 100 && FName.empty(); ++attempt) {
                const std::string name = ShortName();
                FSignalSlot = HoldName(folder, name, fd);
                if (LinkUnnamed(fd, folder, name)) {
                    FName = name;
                } else {
                    const int error = errno;
                    ReleaseRemovalOnSignal(FSignalSlot);
                    FSignalSlot = -1;
                    if (error != EEXIST)
                        return {error, FTarget};
                }
            }
            if (FName.empty())
                return {EEXIST, FTarget};
        }
    }
    if (!FInPlace) {
        if (::renameat(folder, FName.c_str(), folder, FTargetName.c_str()) != 0)
            return {errno, FTarget};
        FInPlace = true;
    }
    ReleaseRemovalOnSignal(FSignalSlot);
    FSignalSlot = -1;
    // The new entry lasts once the folder is on disk.
    const int sync = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sync >= 0) {
        ::fsync(sync);
        ::close(sync);
    }
    return {};
}
