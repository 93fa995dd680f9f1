// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FolderMove.h"

#include "platform/FileUtil.h"
#include "platform/PathUtil.h"
#include "platform/linux/MountIdentity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kDirOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kMountInfoLimit = 64U << 20;

std::string Join(const std::string& aBase, const std::string& aName)
{
    return aBase.empty() ? aName : aBase + "/" + aName;
}

// The full path of aRel below aRoot.
std::string Under(const std::string& aRoot, const std::string& aRel)
{
    if (aRel.empty())
        return aRoot;
    return (aRoot == "/" ? std::string() : aRoot) + "/" + aRel;
}

std::string NameOf(const std::string& aRel)
{
    const std::size_t slash = aRel.rfind('/');
    return slash == std::string::npos ? aRel : aRel.substr(slash + 1);
}

TMoveResult Failed(TMoveFailure aKind, int aError, std::string aPath)
{
    return TMoveResult{aKind, aError != 0 ? aError : EIO, std::move(aPath)};
}

bool IsFull(int aError) { return aError == ENOSPC || aError == EDQUOT || aError == EFBIG; }

bool SameTime(const struct timespec& aLeft, const struct timespec& aRight)
{
    return aLeft.tv_sec == aRight.tv_sec && aLeft.tv_nsec == aRight.tv_nsec;
}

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

// Folders below a root opened by their relative paths, one name at a time and never through a
// link. The last one stays open: the steps of a move come folder by folder.
class TRelativeDirs {
public:
    explicit TRelativeDirs(int aRoot) : FRoot(aRoot) {}

    // The open folder, or -1 with aError set.
    int Open(const std::string& aRel, int& aError)
    {
        if (FDir.Valid() && FRel == aRel)
            return FDir.Get();
        FDir = TFd();
        TFd dir(::fcntl(FRoot, F_DUPFD_CLOEXEC, 0));
        for (std::size_t at = 0; dir.Valid() && at < aRel.size();) {
            std::size_t end = aRel.find('/', at);
            if (end == std::string::npos)
                end = aRel.size();
            const int next = ::openat(dir.Get(), aRel.substr(at, end - at).c_str(), kDirOpen);
            if (next < 0) {
                aError = errno;
                return -1;
            }
            dir = TFd(next);
            at = end + 1;
        }
        if (!dir.Valid()) {
            aError = errno;
            return -1;
        }
        FRel = aRel;
        FDir = std::move(dir);
        return FDir.Get();
    }

private:
    int FRoot;
    std::string FRel;
    TFd FDir;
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

// Whether aPath lies strictly inside aFolder (both absolute and clean).
bool IsStrictlyInside(const std::string& aPath, const std::string& aFolder)
{
    if (aFolder == "/")
        return aPath.size() > 1 && aPath[0] == '/';
    return aPath.size() > aFolder.size() && aPath.compare(0, aFolder.size(), aFolder) == 0 &&
        aPath[aFolder.size()] == '/';
}

} // namespace

// The walks of Check and Move over the source, with the target beside it. Every failure names the
// place it concerns: an entry of the source it could not read, the folder of the target it could
// not write (the target folder itself when the drive is full), or the existing item of a clash.
class TFolderMove::TWalker {
public:
    TWalker(TFolderMove& aMove, const TMountIdentity& aRootMount)
        : FMove(aMove),
          FOptions(aMove.FOptions),
          FRootMount(aRootMount)
    {}

    // Clashes, mounts, and the bytes that a copy would need.
    TMoveResult Check(int aSrc, int aDst, const std::string& aRel, std::uint64_t& aBytes)
    {
        std::vector<std::string> names;
        int err = 0;
        if (!ListNames(aSrc, names, err))
            return Failed(TMoveFailure::mfSystem, err, Source(aRel));
        for (const std::string& name : names) {
            const std::string rel = Join(aRel, name);
            if (TMoveResult r = CheckMount(aSrc, name, rel))
                return r;
            struct stat s {};
            if (::fstatat(aSrc, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0)
                return Failed(TMoveFailure::mfSystem, errno, Source(rel));
            struct stat d {};
            const bool exists = aDst >= 0 && ::fstatat(aDst, name.c_str(), &d, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && !(S_ISDIR(s.st_mode) && S_ISDIR(d.st_mode)))
                return Failed(TMoveFailure::mfClash, EEXIST, Target(rel));
            // An entry that the move may rename whole: its bytes are done at once when it does.
            const std::uint64_t before = aBytes;
            const bool renamedWhole = !exists && (aRel.empty() || aDst >= 0);
            if (S_ISREG(s.st_mode))
                aBytes += static_cast<std::uint64_t>(s.st_size);
            if (S_ISDIR(s.st_mode)) {
                TFd sub(::openat(aSrc, name.c_str(), kDirOpen));
                if (!sub.Valid())
                    return Failed(TMoveFailure::mfSystem, errno, Source(rel));
                TFd dsub(exists ? ::openat(aDst, name.c_str(), kDirOpen) : -1);
                if (exists && !dsub.Valid())
                    return Failed(TMoveFailure::mfSystem, errno, Target(rel));
                if (TMoveResult r = Check(sub.Get(), dsub.Get(), rel, aBytes))
                    return r;
            }
            if (renamedWhole && S_ISDIR(s.st_mode) && aBytes > before)
                FMove.FWholeBytes.emplace(rel, aBytes - before);
        }
        return {};
    }

    TMoveResult Move(int aSrc, int aDst, const std::string& aRel)
    {
        std::vector<std::string> names;
        int err = 0;
        if (!ListNames(aSrc, names, err))
            return Failed(TMoveFailure::mfSystem, err, Source(aRel));
        for (const std::string& name : names) {
            if (TMoveResult r = MoveEntry(aSrc, aDst, name, aRel))
                return r;
        }
        return {};
    }

private:
    // aBytes more are in their new place.
    void Done(std::uint64_t aBytes)
    {
        FMove.FDoneBytes += aBytes;
        FMove.ReportProgress();
    }

    std::string Source(const std::string& aRel) const { return Under(FMove.FSource, aRel); }
    std::string Target(const std::string& aRel) const { return Under(FMove.FTarget, aRel); }

    void Record(TStep::TKind aKind, const std::string& aRel, std::uint64_t aIno = 0,
                const struct stat* aSource = nullptr)
    {
        TStep step;
        step.Kind = aKind;
        step.Rel = aRel;
        step.TargetIno = aIno;
        if (aSource != nullptr) {
            step.SourceSize = aSource->st_size;
            step.SourceTime = aSource->st_mtim;
            step.Mode = aSource->st_mode & 07777;
        }
        FMove.FSteps.push_back(std::move(step));
    }

    TMoveResult CheckMount(int aSrc, const std::string& aName, const std::string& aRel) const
    {
        int err = 0;
        const TMountIdentity id = IdentityOfEntry(aSrc, aName.c_str(), err);
        if (!id.FValid)
            return Failed(TMoveFailure::mfSystem, err, Source(aRel));
        if (!id.SameAs(FRootMount))
            return Failed(TMoveFailure::mfMountInside, EXDEV, Source(aRel));
        return {};
    }

    // Making aRel in the target folder aDirRel failed.
    TMoveResult CreateFailed(int aError, const std::string& aDirRel, const std::string& aRel) const
    {
        if (aError == EEXIST)
            return Failed(TMoveFailure::mfClash, EEXIST, Target(aRel));
        return Failed(TMoveFailure::mfSystem, aError, IsFull(aError) ? FMove.FTarget : Target(aDirRel));
    }

    // Writing the copy aRel failed.
    TMoveResult WriteFailed(int aError, const std::string& aRel) const
    {
        return Failed(TMoveFailure::mfSystem, aError, IsFull(aError) ? FMove.FTarget : Target(aRel));
    }

    // Renaming aRel into the target folder aDst (aDirRel) failed: the target's fault when it cannot be
    // written, else the source entry's.
    TMoveResult RenameFailed(int aError, int aDst, const std::string& aDirRel, const std::string& aRel) const
    {
        if (aError == EEXIST || aError == ENOTEMPTY)
            return Failed(TMoveFailure::mfClash, EEXIST, Target(aRel));
        if (IsFull(aError))
            return Failed(TMoveFailure::mfSystem, aError, FMove.FTarget);
        if ((aError == EACCES || aError == EPERM || aError == EROFS) &&
            ::faccessat(aDst, ".", W_OK | X_OK, AT_EACCESS) != 0)
            return Failed(TMoveFailure::mfSystem, aError, Target(aDirRel));
        return Failed(TMoveFailure::mfSystem, aError, Source(aRel));
    }

    TMoveResult MoveEntry(int aSrc, int aDst, const std::string& aName, const std::string& aDirRel)
    {
        const std::string rel = Join(aDirRel, aName);
        const char* name = aName.c_str();
        // A mount that appeared since the check is not taken along either.
        if (TMoveResult r = CheckMount(aSrc, aName, rel))
            return r;
        struct stat s {};
        if (::fstatat(aSrc, name, &s, AT_SYMLINK_NOFOLLOW) != 0)
            return Failed(TMoveFailure::mfSystem, errno, Source(rel));
        if (FOptions.DeleteSource && !FOptions.ForceCopy) {
            if (FOptions.BeforeRename) {
                if (const int e = FOptions.BeforeRename(rel); e != 0)
                    return Failed(TMoveFailure::mfSystem, e, Source(rel));
            }
            // Never over an existing name: a clash that appeared since the check is refused.
            if (::renameat2(aSrc, name, aDst, name, RENAME_NOREPLACE) == 0) {
                Record(TStep::skRenamed, rel, s.st_ino);
                const auto whole = FMove.FWholeBytes.find(rel);
                Done(S_ISREG(s.st_mode)                     ? static_cast<std::uint64_t>(s.st_size)
                         : whole != FMove.FWholeBytes.end() ? whole->second
                                                            : 0);
                return {};
            }
            const int err = errno;
            if (err == EEXIST) {
                struct stat d {};
                if (!S_ISDIR(s.st_mode) || ::fstatat(aDst, name, &d, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(d.st_mode))
                    return Failed(TMoveFailure::mfClash, EEXIST, Target(rel));
            } else if (err != EXDEV && err != EINVAL && err != ENOSYS) {
                return RenameFailed(err, aDst, aDirRel, rel);
            }
        }
        if (S_ISDIR(s.st_mode))
            return MoveDirectory(aSrc, aDst, name, s, aDirRel, rel);
        if (S_ISREG(s.st_mode))
            return CopyFile(aSrc, aDst, name, s, aDirRel, rel);
        if (S_ISLNK(s.st_mode))
            return CopyLink(aSrc, aDst, name, s, aDirRel, rel);
        if (S_ISFIFO(s.st_mode)) {
            if (::mkfifoat(aDst, name, s.st_mode & 07777) != 0)
                return CreateFailed(errno, aDirRel, rel);
            return RecordCopy(aDst, name, s, rel);
        }
        return {}; // sockets and device nodes belong to a running program or the system: left alone
    }

    TMoveResult RecordCopy(int aDst, const char* aName, const struct stat& aSource, const std::string& aRel)
    {
        struct stat made {};
        if (::fstatat(aDst, aName, &made, AT_SYMLINK_NOFOLLOW) != 0)
            return Failed(TMoveFailure::mfSystem, errno, Target(aRel));
        Record(TStep::skCopied, aRel, made.st_ino, &aSource);
        return {};
    }

    TMoveResult MoveDirectory(int aSrc, int aDst, const char* aName, const struct stat& aStat,
                              const std::string& aDirRel, const std::string& aRel)
    {
        struct stat d {};
        if (::fstatat(aDst, aName, &d, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISDIR(d.st_mode))
                return Failed(TMoveFailure::mfClash, EEXIST, Target(aRel));
        } else {
            // Writable for the move; Finish gives it the source's mode.
            if (::mkdirat(aDst, aName, S_IRWXU) != 0)
                return CreateFailed(errno, aDirRel, aRel);
            Record(TStep::skMadeDir, aRel, 0, &aStat);
        }
        TFd src(::openat(aSrc, aName, kDirOpen));
        if (!src.Valid())
            return Failed(TMoveFailure::mfSystem, errno, Source(aRel));
        TFd dst(::openat(aDst, aName, kDirOpen));
        if (!dst.Valid())
            return Failed(TMoveFailure::mfSystem, errno, Target(aRel));
        Record(TStep::skEntered, aRel);
        return Move(src.Get(), dst.Get(), aRel);
    }

    TMoveResult CopyFile(int aSrc, int aDst, const char* aName, const struct stat& aStat, const std::string& aDirRel,
                         const std::string& aRel)
    {
        if (FOptions.BeforeCopy) {
            if (const int e = FOptions.BeforeCopy(aRel); e != 0)
                return Failed(TMoveFailure::mfSystem, e, Source(aRel));
        }
        TFd in(::openat(aSrc, aName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.Valid())
            return Failed(TMoveFailure::mfSystem, errno, Source(aRel));
        TFd out(::openat(aDst, aName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!out.Valid())
            return CreateFailed(errno, aDirRel, aRel);
        struct stat made {};
        if (::fstat(out.Get(), &made) != 0) {
            const int err = errno;
            out = TFd();
            ::unlinkat(aDst, aName, 0);
            return WriteFailed(err, aRel);
        }
        // Recorded before the first byte: an incomplete copy that cannot be removed at once is
        // still Undo's to remove.
        Record(TStep::skCopied, aRel, made.st_ino, &aStat);
        const auto abandon = [&](TMoveResult aFailure) {
            out = TFd();
            if (::unlinkat(aDst, aName, 0) == 0)
                FMove.FSteps.pop_back(); // the incomplete copy is gone; the source is untouched
            return aFailure;
        };
        std::vector<char> buf(1 << 16);
        std::uint64_t copied = 0;
        for (;;) {
            const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return abandon(Failed(TMoveFailure::mfSystem, errno, Source(aRel)));
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.Get(), buf.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return abandon(WriteFailed(w < 0 ? errno : ENOSPC, aRel));
                done += w;
            }
            copied += static_cast<std::uint64_t>(n);
            Done(static_cast<std::uint64_t>(n));
        }
        struct stat now {};
        if (::fstat(in.Get(), &now) != 0)
            return abandon(Failed(TMoveFailure::mfSystem, errno, Source(aRel)));
        // A file that changed while it was copied is not complete at the target.
        if (copied != static_cast<std::uint64_t>(now.st_size) || !SameTime(now.st_mtim, aStat.st_mtim))
            return abandon(Failed(TMoveFailure::mfSystem, EAGAIN, Source(aRel)));
        const struct timespec times[2] = {aStat.st_atim, aStat.st_mtim};
        ::futimens(out.Get(), times);
        if (::fchown(out.Get(), aStat.st_uid, aStat.st_gid) != 0) {
            // Only the owner's own files can be given away; keeping the mover's ownership is fine.
        }
        if (::fchmod(out.Get(), aStat.st_mode & 07777) != 0)
            return abandon(WriteFailed(errno, aRel));
        if (::fsync(out.Get()) != 0)
            return abandon(WriteFailed(errno, aRel));
        const int fd = out.Release();
        if (::close(fd) != 0)
            return abandon(WriteFailed(errno, aRel));
        return {};
    }

    TMoveResult CopyLink(int aSrc, int aDst, const char* aName, const struct stat& aStat, const std::string& aDirRel,
                         const std::string& aRel)
    {
        std::vector<char> target(static_cast<std::size_t>(aStat.st_size > 0 ? aStat.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlinkat(aSrc, aName, target.data(), target.size());
        if (n < 0)
            return Failed(TMoveFailure::mfSystem, errno, Source(aRel));
        if (static_cast<std::size_t>(n) >= target.size())
            return Failed(TMoveFailure::mfSystem, ENAMETOOLONG, Source(aRel));
        target[static_cast<std::size_t>(n)] = '\0';
        if (::symlinkat(target.data(), aDst, aName) != 0)
            return CreateFailed(errno, aDirRel, aRel);
        return RecordCopy(aDst, aName, aStat, aRel);
    }

    TFolderMove& FMove;
    const TMoveOptions& FOptions;
    TMountIdentity FRootMount;
};

TFolderMove::TFolderMove(std::string aSource, std::string aTarget, TMoveOptions aOptions)
    : FSource(std::move(aSource)),
      FTarget(std::move(aTarget)),
      FOptions(std::move(aOptions))
{}

TMoveResult TFolderMove::Check()
{
    try {
        FSourceFd = OpenDirectory(FSource);
        if (!FSourceFd.Valid())
            return Failed(TMoveFailure::mfSystem, errno, FSource);
        const TMountIdentity root = IdentityOf(FSourceFd.Get());
        if (!root.FValid)
            return Failed(TMoveFailure::mfSystem, errno, FSource);

        // The mount table first: it names mounts the walk below would meet, and bind mounts of the
        // same device. A table that cannot be read leaves the walk's check of every entry.
        std::string table;
        if (FOptions.MountTable)
            table = FOptions.MountTable();
        else if (ReadSmallFile("/proc/self/mountinfo", table, kMountInfoLimit))
            table.clear();
        const std::string real = ResolveExisting(FSource);
        const std::vector<std::string> inside = MountPointsInside(ParseMountInfo(table), real);
        if (!inside.empty()) // named below the source as the caller named it
            return Failed(TMoveFailure::mfMountInside, EXDEV,
                          Under(FSource, inside.front().substr(real == "/" ? 1 : real.size() + 1)));

        TFd dst = OpenDirectory(FTarget);
        if (!dst.Valid() && errno != ENOENT)
            return Failed(TMoveFailure::mfSystem, errno, FTarget);
        std::uint64_t bytes = 0;
        FWholeBytes.clear();
        TWalker walker(*this, root);
        if (TMoveResult r = walker.Check(FSourceFd.Get(), dst.Get(), {}, bytes))
            return r;
        FTotalBytes = bytes;

        // Every byte is written once more where a rename cannot do: across mounts, or when copying.
        // A target that does not exist yet will be made in its nearest existing parent.
        TFd room = dst.Valid() ? TFd(::fcntl(dst.Get(), F_DUPFD_CLOEXEC, 0)) : TFd();
        for (std::string up = FTarget; !room.Valid() && up.size() > 1;) {
            const std::size_t slash = up.find_last_of('/');
            if (slash == std::string::npos)
                break;
            up = slash == 0 ? "/" : up.substr(0, slash);
            room = OpenDirectory(up);
        }
        struct statvfs vfs {};
        if (room.Valid() && (!IdentityOf(room.Get()).SameAs(root) || FOptions.ForceCopy || !FOptions.DeleteSource) &&
            ::fstatvfs(room.Get(), &vfs) == 0) {
            const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
            const std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
            if (bytes > available)
                return Failed(TMoveFailure::mfSystem, ENOSPC, FTarget);
        }
        return {};
    } catch (const std::bad_alloc&) {
        return Failed(TMoveFailure::mfSystem, ENOMEM, FSource);
    }
}

TMoveResult TFolderMove::Move()
{
    try {
        if (!FSourceFd.Valid())
            FSourceFd = OpenDirectory(FSource);
        if (!FSourceFd.Valid())
            return Failed(TMoveFailure::mfSystem, errno, FSource);
        const TMountIdentity root = IdentityOf(FSourceFd.Get());
        if (!root.FValid)
            return Failed(TMoveFailure::mfSystem, errno, FSource);
        FTargetFd = OpenDirectory(FTarget);
        if (!FTargetFd.Valid())
            return Failed(TMoveFailure::mfSystem, errno, FTarget);
        TWalker walker(*this, root);
        FDoneBytes = 0;
        ReportProgress();
        return walker.Move(FSourceFd.Get(), FTargetFd.Get(), {});
    } catch (const std::bad_alloc&) {
        return Failed(TMoveFailure::mfSystem, ENOMEM, FSource); // Undo takes back what moved so far
    }
}

void TFolderMove::ReportProgress() const
{
    // Files that grew since the check may carry the count past the total it found.
    if (FOptions.Progress)
        FOptions.Progress(FDoneBytes, std::max(FTotalBytes, FDoneBytes));
}

TUndoReport TFolderMove::Undo()
{
    TUndoReport report;
    if (!FSourceFd.Valid() || !FTargetFd.Valid())
        return report; // nothing moved
    TRelativeDirs sources(FSourceFd.Get());
    TRelativeDirs targets(FTargetFd.Get());
    for (auto step = FSteps.rbegin(); step != FSteps.rend(); ++step) {
        const std::string dirRel = ParentFolderOf(step->Rel, "");
        const std::string name = NameOf(step->Rel);
        const std::string target = Under(FTarget, step->Rel);
        int err = 0;
        const int dst = targets.Open(dirRel, err);
        struct stat t {};
        const bool present = dst >= 0 && ::fstatat(dst, name.c_str(), &t, AT_SYMLINK_NOFOLLOW) == 0;
        if (dst >= 0 && !present)
            err = errno;
        switch (step->Kind) {
        case TStep::skEntered: break;
        case TStep::skMadeDir:
            // Kept when not empty: it holds what could not be taken back, listed with its own step.
            if (present)
                ::unlinkat(dst, name.c_str(), AT_REMOVEDIR);
            break;
        case TStep::skRenamed: {
            if (!present || t.st_ino != step->TargetIno) {
                report.OnlyInTarget.push_back({target, present ? ESTALE : err});
                break;
            }
            const int src = sources.Open(dirRel, err);
            if (src < 0 || ::renameat2(dst, name.c_str(), src, name.c_str(), RENAME_NOREPLACE) != 0)
                report.OnlyInTarget.push_back({target, src < 0 ? err : errno});
            break;
        }
        case TStep::skCopied: {
            if (dst >= 0 && !present && err == ENOENT)
                break; // already gone
            if (!present) {
                report.CopiesInTarget.push_back({target, err});
                break;
            }
            if (t.st_ino != step->TargetIno)
                break; // no longer the copy this move made: not ours to remove
            // The copy goes only while its source is complete: as it was when it was copied.
            struct stat s {};
            const int src = sources.Open(dirRel, err);
            if (src < 0 || ::fstatat(src, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
                report.OnlyInTarget.push_back({target, src < 0 ? err : errno});
                break;
            }
            if ((s.st_mode & S_IFMT) != (t.st_mode & S_IFMT) || s.st_size != step->SourceSize ||
                !SameTime(s.st_mtim, step->SourceTime)) {
                report.CopiesInTarget.push_back({target, ESTALE});
                break;
            }
            if (::unlinkat(dst, name.c_str(), 0) != 0)
                report.CopiesInTarget.push_back({target, errno});
            break;
        }
        }
    }
    FSteps.clear();
    return report;
}

std::vector<TMoveItem> TFolderMove::Finish()
{
    std::vector<TMoveItem> left;
    if (!FSourceFd.Valid() || !FTargetFd.Valid())
        return left;
    TRelativeDirs sources(FSourceFd.Get());
    TRelativeDirs targets(FTargetFd.Get());
    int err = 0;
    if (FOptions.DeleteSource) {
        for (const TStep& step : FSteps) {
            if (step.Kind != TStep::skCopied)
                continue;
            const int src = sources.Open(ParentFolderOf(step.Rel, ""), err);
            if (src < 0 || ::unlinkat(src, NameOf(step.Rel).c_str(), 0) != 0)
                left.push_back({Under(FSource, step.Rel), src < 0 ? err : errno});
        }
    }
    // Deepest first, so that a folder made read-only still lets its sub-folders be reached.
    for (auto step = FSteps.rbegin(); step != FSteps.rend(); ++step) {
        const std::string name = NameOf(step->Rel);
        if (step->Kind == TStep::skMadeDir) {
            if (const int dst = targets.Open(ParentFolderOf(step->Rel, ""), err); dst >= 0)
                ::fchmodat(dst, name.c_str(), step->Mode, 0);
        } else if (step->Kind == TStep::skEntered && FOptions.DeleteSource) {
            // A folder that still holds something left alone (a socket, say) stays where it is.
            const int src = sources.Open(ParentFolderOf(step->Rel, ""), err);
            if (src >= 0 && ::unlinkat(src, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY && errno != EEXIST &&
                errno != ENOENT)
                left.push_back({Under(FSource, step->Rel), errno});
        }
    }
    FSteps.clear();
    return left;
}

std::vector<std::string> MountPointsInside(const std::vector<TMountEntry>& aTable, const std::string& aFolder)
{
    std::vector<std::string> found;
    for (const TMountEntry& entry : aTable)
        if (IsStrictlyInside(entry.MountPoint, aFolder) &&
            std::find(found.begin(), found.end(), entry.MountPoint) == found.end())
            found.push_back(entry.MountPoint);
    return found;
}

bool IsSameOrInside(const std::string& aPath, const std::string& aFolder)
{
    const std::string path = ResolveExisting(aPath);
    const std::string folder = ResolveExisting(aFolder);
    return path == folder || IsStrictlyInside(path, folder);
}
