// SPDX-License-Identifier: GPL-3.0-or-later
// The log's file access on Linux. Windows denies other programs write access to the open log file;
// here an OFD write lock on the whole file plays that part, so a second running copy (or a second
// open in the same process) cannot take the file.
#include "platform/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int aCode) { return std::strerror(aCode); }

DIR* AsDir(void* aDir) { return static_cast<DIR*>(aDir); }

} // namespace

TLogFile::~TLogFile() { Close(); }

bool TLogFile::Open(const std::string& aPath, bool& aCreated, std::uint64_t& aSize, std::string& aError)
{
    Close();
    aCreated = false;
    aSize = 0;
    // The path is first opened without O_CREAT, so aCreated is true only when this call made the
    // file.
    int fd = ::open(aPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // With O_EXCL, a file created by someone else between the two opens makes this fail with
        // EEXIST, which is reported as an error rather than as a creation.
        fd = ::open(aPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        aCreated = fd >= 0;
    }
    if (fd < 0) {
        aError = ErrnoText(errno);
        return false;
    }
    // The zeroed struct gives l_start 0 and l_len 0, which locks the whole file however far it
    // grows, and l_pid 0, which OFD locks require.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    struct stat st {};
    // F_OFD_SETLK fails at once rather than waiting when the lock is held. The lock belongs to
    // this open description, so a second open in this same process also conflicts.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st_mode stays 0 when fcntl or fstat failed, and the errno text is given then; "not a
        // regular file" appears only after a successful fstat.
        aError = S_ISREG(st.st_mode) || st.st_mode == 0 ? ErrnoText(errno) : "not a regular file";
        ::close(fd);
        return false;
    }
    // The size is read after the lock is taken.
    aSize = static_cast<std::uint64_t>(st.st_size);
    FHandle = fd;
    return true;
}

bool TLogFile::SeekToEnd(std::string& aError)
{
    // The file is opened without O_APPEND, so appending depends on this seek.
    if (::lseek(static_cast<int>(FHandle), 0, SEEK_END) < 0) {
        aError = ErrnoText(errno);
        return false;
    }
    return true;
}

bool TLogFile::WriteAll(const char* aData, std::size_t aSize, std::size_t aPieceSize, std::size_t& aWritten,
                        std::string& aError)
{
    aWritten = 0;
    while (aWritten < aSize) {
        // Each write is capped at aPieceSize. A short write advances aWritten by n, and the loop
        // then sends the rest.
        const std::size_t piece = std::min(aPieceSize, aSize - aWritten);
        const ssize_t n = ::write(static_cast<int>(FHandle), aData + aWritten, piece);
        if (n < 0) {
            // An interrupted write is retried with the same piece.
            if (errno == EINTR)
                continue;
            aError = ErrnoText(errno);
            return false;
        }
        aWritten += static_cast<std::size_t>(n);
    }
    return true;
}

bool TLogFile::IsAt(const std::string& aPath) const
{
    struct stat onDisk {
    }, open{};
    // Matching device and inode means the path still names this open file, not a file put in its
    // place.
    return FHandle != kNone && ::stat(aPath.c_str(), &onDisk) == 0 && ::fstat(static_cast<int>(FHandle), &open) == 0 &&
        onDisk.st_dev == open.st_dev && onDisk.st_ino == open.st_ino;
}

void TLogFile::CloseAndRemove(const std::string& aPath)
{
    // The file is unlinked only when it is still ours, so a newer file at that path stays. Closing
    // afterwards releases the lock.
    if (IsAt(aPath))
        ::unlink(aPath.c_str());
    Close();
}

void TLogFile::Close()
{
    if (FHandle != kNone) {
        ::close(static_cast<int>(FHandle));
        FHandle = kNone;
    }
}

TLogFolder::~TLogFolder()
{
    if (FDir)
        ::closedir(AsDir(FDir));
}

bool TLogFolder::List(const std::string& aPath, std::vector<std::string>& aNames, std::string& aError)
{
    // Calling List again releases the directory stream from the previous call.
    if (FDir) {
        ::closedir(AsDir(FDir));
        FDir = nullptr;
    }
    // FPath is stored before opendir, so later calls can join it with the name under AT_FDCWD if
    // opening fails.
    FPath = aPath;
    aNames.clear();
    DIR* dir = ::opendir(aPath.c_str());
    if (!dir) {
        aError = ErrnoText(errno);
        return false;
    }
    FDir = dir;
    for (;;) {
        // readdir returns null both at the end and on error; resetting errno tells them apart.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                aError = ErrnoText(errno);
                return false;
            }
            return true;
        }
        // The list includes "." and "..".
        aNames.emplace_back(e->d_name);
    }
}

bool TLogFolder::CreationTime(const std::string& aName, std::int64_t& aUnixMs, std::string& aError) const
{
    const int dirFd = FDir ? ::dirfd(AsDir(FDir)) : AT_FDCWD;
    const std::string name = FDir ? aName : FPath + "/" + aName;
    struct statx sx {};
    if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // Birth time is used when the file system reports it, else the change time. For example,
        // tv_sec 12 with tv_nsec 345678901 gives 12345 ms.
        const statx_timestamp& ts = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        aUnixMs = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
        return true;
    }
    // Only ENOSYS, where the kernel has no statx, falls back to fstatat.
    if (errno != ENOSYS) {
        aError = ErrnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        aError = ErrnoText(errno);
        return false;
    }
    aUnixMs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

// Another process (or another open file in this one) holds the file's write lock: like a file
// that Windows keeps open without delete sharing, it is left alone.
bool TLogFolder::HeldByOther(const std::string& aName) const
{
    const int dirFd = FDir ? ::dirfd(AsDir(FDir)) : AT_FDCWD;
    const std::string name = FDir ? aName : FPath + "/" + aName;
    // O_NONBLOCK keeps a FIFO from blocking the open. When the open fails, the file counts as not
    // held.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_OFD_GETLK sets l_type to F_UNLCK when a write lock could be placed. Because this is a
    // fresh description, this process's own open log also reads as held.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool TLogFolder::Remove(const std::string& aName) const
{
    const int dirFd = FDir ? ::dirfd(AsDir(FDir)) : AT_FDCWD;
    const std::string name = FDir ? aName : FPath + "/" + aName;
    return ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

std::tm LocalCalendarTime(std::time_t aUnixSeconds)
{
    std::tm tm{};
    ::localtime_r(&aUnixSeconds, &tm);
    return tm;
}

std::uint64_t SystemThreadId() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

bool IsExistingFolder(const std::string& aPath)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
