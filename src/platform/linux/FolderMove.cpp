// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FolderMove.h"

#include "platform/linux/PosixPath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDirOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Join(const std::string& aBase, const std::string& aName)
{
    return aBase.empty() ? aName : aBase + "/" + aName;
}

TMoveResult Fail(int aError, const std::string& aPath) { return TMoveResult{aError != 0 ? aError : EIO, aPath}; }

// The names in an open directory (the descriptor stays open and usable).
bool ListNames(int aDirFd, std::vector<std::string>& aNames, int& aError)
{
    aNames.clear();
    const int dup = ::fcntl(aDirFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) {
        aError = errno;
        return false;
    }
    DIR* dir = ::fdopendir(dup);
    if (dir == nullptr) {
        aError = errno;
        ::close(dup);
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name != "." && name != "..")
            aNames.push_back(name);
        errno = 0;
    }
    aError = errno;
    ::closedir(dir);
    return aError == 0;
}

class TMover {
public:
    explicit TMover(const TMoveOptions& aOptions) : FOptions(aOptions) {}

    // Walks both trees: clashes, and the bytes that a copy would need.
    TMoveResult Check(int aSrc, int aDst, const std::string& aRel, std::uint64_t& aBytes)
    {
        std::vector<std::string> names;
        int err = 0;
        if (!ListNames(aSrc, names, err))
            return Fail(err, aRel);
        for (const std::string& name : names) {
            const std::string rel = Join(aRel, name);
            struct stat s {};
            if (::fstatat(aSrc, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0)
                return Fail(errno, rel);
            struct stat d {};
            const bool exists = aDst >= 0 && ::fstatat(aDst, name.c_str(), &d, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && !(S_ISDIR(s.st_mode) && S_ISDIR(d.st_mode)))
                return Fail(EEXIST, rel);
            if (S_ISREG(s.st_mode))
                aBytes += static_cast<std::uint64_t>(s.st_size);
            if (S_ISDIR(s.st_mode)) {
                TFd sub(::openat(aSrc, name.c_str(), kDirOpen));
                if (!sub.Valid())
                    return Fail(errno, rel);
                TFd dsub(exists ? ::openat(aDst, name.c_str(), kDirOpen) : -1);
                if (exists && !dsub.Valid())
                    return Fail(errno, rel);
                if (TMoveResult r = Check(sub.Get(), dsub.Get(), rel, aBytes); r.Code != 0)
                    return r;
            }
        }
        return {};
    }

    TMoveResult Move(int aSrc, int aDst, const std::string& aRel)
    {
        std::vector<std::string> names;
        int err = 0;
        if (!ListNames(aSrc, names, err))
            return Fail(err, aRel);
        for (const std::string& name : names) {
            if (TMoveResult r = MoveEntry(aSrc, aDst, name, Join(aRel, name)); r.Code != 0)
                return r;
        }
        return {};
    }

private:
    TMoveResult MoveEntry(int aSrc, int aDst, const std::string& aName, const std::string& aRel)
    {
        const char* name = aName.c_str();
        struct stat s {};
        if (::fstatat(aSrc, name, &s, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(errno, aRel);
        if (FOptions.DeleteSource && !FOptions.ForceCopy) {
            // Never over an existing name: a clash that appeared since the check is refused.
            if (::renameat2(aSrc, name, aDst, name, RENAME_NOREPLACE) == 0)
                return {};
            if (errno != EXDEV && errno != EEXIST && errno != EINVAL && errno != ENOSYS)
                return Fail(errno, aRel);
        }
        if (S_ISDIR(s.st_mode))
            return MoveDirectory(aSrc, aDst, name, s, aRel);
        if (S_ISREG(s.st_mode))
            return CopyFile(aSrc, aDst, name, s, aRel);
        if (S_ISLNK(s.st_mode))
            return CopyLink(aSrc, aDst, name, s, aRel);
        if (S_ISFIFO(s.st_mode)) {
            if (::mkfifoat(aDst, name, s.st_mode & 07777) != 0)
                return Fail(errno, aRel);
            return RemoveSource(aSrc, name, 0, aRel);
        }
        return {}; // sockets and device nodes belong to a running program or the system: left alone
    }

    TMoveResult MoveDirectory(int aSrc, int aDst, const char* aName, const struct stat& aStat, const std::string& aRel)
    {
        if (::mkdirat(aDst, aName, (aStat.st_mode & 07777) | S_IRWXU) != 0 && errno != EEXIST)
            return Fail(errno, aRel);
        TFd src(::openat(aSrc, aName, kDirOpen));
        if (!src.Valid())
            return Fail(errno, aRel);
        TFd dst(::openat(aDst, aName, kDirOpen));
        if (!dst.Valid())
            return Fail(errno, aRel);
        if (TMoveResult r = Move(src.Get(), dst.Get(), aRel); r.Code != 0)
            return r;
        ::fchmod(dst.Get(), aStat.st_mode & 07777);
        if (FOptions.DeleteSource) {
            // A folder that still holds something left alone (a socket, say) stays where it is.
            if (::unlinkat(aSrc, aName, AT_REMOVEDIR) != 0 && errno != ENOTEMPTY && errno != EEXIST)
                return Fail(errno, aRel);
        }
        return {};
    }

    TMoveResult CopyFile(int aSrc, int aDst, const char* aName, const struct stat& aStat, const std::string& aRel)
    {
        if (FOptions.BeforeCopy) {
            if (const int e = FOptions.BeforeCopy(aRel); e != 0)
                return Fail(e, aRel);
        }
        TFd in(::openat(aSrc, aName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.Valid())
            return Fail(errno, aRel);
        TFd out(::openat(aDst, aName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!out.Valid())
            return Fail(errno, aRel);
        const auto abandon = [&](int aError) {
            out = TFd();
            ::unlinkat(aDst, aName, 0); // the incomplete copy; the source is untouched
            return Fail(aError, aRel);
        };
        std::vector<char> buf(1 << 16);
        std::uint64_t copied = 0;
        for (;;) {
            const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return abandon(errno);
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.Get(), buf.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return abandon(w < 0 ? errno : ENOSPC);
                done += w;
            }
            copied += static_cast<std::uint64_t>(n);
        }
        struct stat now {};
        if (::fstat(in.Get(), &now) != 0)
            return abandon(errno);
        // A file that changed while it was copied is not complete at the target.
        if (copied != static_cast<std::uint64_t>(now.st_size) || now.st_mtim.tv_sec != aStat.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != aStat.st_mtim.tv_nsec)
            return abandon(EAGAIN);
        const struct timespec times[2] = {aStat.st_atim, aStat.st_mtim};
        ::futimens(out.Get(), times);
        if (::fchown(out.Get(), aStat.st_uid, aStat.st_gid) != 0) {
            // Only the owner's own files can be given away; keeping the mover's ownership is fine.
        }
        if (::fchmod(out.Get(), aStat.st_mode & 07777) != 0)
            return abandon(errno);
        if (::fsync(out.Get()) != 0)
            return abandon(errno);
        const int fd = out.Release();
        if (::close(fd) != 0)
            return abandon(errno);
        return RemoveSource(aSrc, aName, 0, aRel);
    }

    TMoveResult CopyLink(int aSrc, int aDst, const char* aName, const struct stat& aStat, const std::string& aRel)
    {
        std::vector<char> target(static_cast<std::size_t>(aStat.st_size > 0 ? aStat.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlinkat(aSrc, aName, target.data(), target.size());
        if (n < 0)
            return Fail(errno, aRel);
        if (static_cast<std::size_t>(n) >= target.size())
            return Fail(ENAMETOOLONG, aRel);
        target[static_cast<std::size_t>(n)] = '\0';
        if (::symlinkat(target.data(), aDst, aName) != 0)
            return Fail(errno, aRel);
        return RemoveSource(aSrc, aName, 0, aRel);
    }

    TMoveResult RemoveSource(int aSrc, const char* aName, int aFlags, const std::string& aRel)
    {
        if (FOptions.DeleteSource && ::unlinkat(aSrc, aName, aFlags) != 0)
            return Fail(errno, aRel);
        return {};
    }

    const TMoveOptions& FOptions;
};

// Absolute, with links resolved in the part of aPath that exists; the rest appended as written.
std::string ResolveExisting(const std::string& aPath)
{
    std::string head = aPath;
    std::string tail;
    while (!head.empty()) {
        if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.c_str(), nullptr), &std::free); real) {
            std::string r = real.get();
            if (!tail.empty())
                r += (r == "/" ? "" : "/") + tail;
            return r;
        }
        const std::size_t slash = head.find_last_of('/');
        if (slash == std::string::npos)
            return aPath;
        const std::string part = head.substr(slash + 1);
        if (!part.empty() && part != ".")
            tail = tail.empty() ? part : part + "/" + tail;
        head = slash == 0 ? (head.size() > 1 ? "/" : "") : head.substr(0, slash);
    }
    return aPath;
}

} // namespace

bool IsSameOrInside(const std::string& aPath, const std::string& aFolder)
{
    const std::string path = ResolveExisting(aPath);
    const std::string folder = ResolveExisting(aFolder);
    if (folder == "/")
        return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

TMoveResult CheckFolderMove(const std::string& aSource, const std::string& aTarget, const TMoveOptions& aOptions)
{
    TFd src = OpenDirectory(aSource);
    if (!src.Valid())
        return Fail(errno, aSource);
    TFd dst = OpenDirectory(aTarget);
    if (!dst.Valid() && errno != ENOENT)
        return Fail(errno, aTarget);
    std::uint64_t bytes = 0;
    TMover mover(aOptions);
    if (TMoveResult r = mover.Check(src.Get(), dst.Get(), {}, bytes); r.Code != 0) {
        r.Path = aSource + "/" + r.Path;
        return r;
    }
    // Across file systems every byte is written once more; on one file system only when copying.
    // A target that does not exist yet will be made in its nearest existing parent.
    TFd room = dst.Valid() ? TFd(::fcntl(dst.Get(), F_DUPFD_CLOEXEC, 0)) : TFd();
    for (std::string up = aTarget; !room.Valid() && up.size() > 1;) {
        const std::size_t slash = up.find_last_of('/');
        if (slash == std::string::npos)
            break;
        up = slash == 0 ? "/" : up.substr(0, slash);
        room = OpenDirectory(up);
    }
    struct stat ss {};
    struct stat ds {};
    struct statvfs vfs {};
    if (room.Valid() && ::fstat(src.Get(), &ss) == 0 && ::fstat(room.Get(), &ds) == 0 &&
        (ss.st_dev != ds.st_dev || aOptions.ForceCopy || !aOptions.DeleteSource) && ::fstatvfs(room.Get(), &vfs) == 0) {
        const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
        const std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
        if (bytes > available)
            return Fail(ENOSPC, aTarget);
    }
    return {};
}

TMoveResult MoveFolderContents(const std::string& aSource, const std::string& aTarget, const TMoveOptions& aOptions)
{
    TFd src = OpenDirectory(aSource);
    if (!src.Valid())
        return Fail(errno, aSource);
    TFd dst = OpenDirectory(aTarget);
    if (!dst.Valid())
        return Fail(errno, aTarget);
    TMover mover(aOptions);
    TMoveResult r = mover.Move(src.Get(), dst.Get(), {});
    if (r.Code != 0)
        r.Path = aSource + "/" + r.Path;
    return r;
}
