// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileUtil.h"

#include "platform/PathUtil.h"
#include "platform/ReadBounded.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileError Fail(int aCode, const std::string& aPath) { return TFileError{aCode, aPath}; }

// aPath with every symbolic link of its last component followed (up to the system's limit of
// 40 hops); relative link targets are taken from the link's folder.
std::string FollowLinks(const std::string& aPath, int& aError)
{
    std::string path = aPath;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path; // missing or not a link: written as it is
        // Room for the target at the length lstat gives, or 255 when it gives none, plus one byte;
        // readlink writes no terminating NUL, so the text is cut to n below.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            aError = errno;
            return {};
        }
        target.resize(static_cast<std::size_t>(n));
        // An absolute target replaces the path; a relative one such as "../b" of link "/d/l"
        // becomes "/d/../b". The loop then looks at the new path again.
        path = !target.empty() && target[0] == '/' ? target : ParentFolderOf(path, ".") + "/" + target;
    }
    // Still a link after 40 hops: taken as a loop, with the same ELOOP the system gives.
    aError = ELOOP;
    return {};
}

} // namespace

std::string TFileError::Text() const
{
    // No error gives no text; otherwise the system's message, then ": " and the path when there is
    // one.
    if (Code == 0)
        return {};
    std::string text = std::strerror(Code);
    if (!Path.empty())
        text += ": " + Path;
    return text;
}

TFileError ReadSmallFile(const std::string& aPath, std::string& aText, std::size_t aLimit)
{
    aText.clear();
    // O_CLOEXEC keeps the descriptor out of any child started while the file is open.
    const int fd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, aPath);
    // The reader ReadBounded calls: a read cut short by a signal is retried, and it returns the
    // count (0 at the end) with aError 0, or -1 with errno.
    const auto read = [fd](char* aBuffer, std::size_t aSize, int& aError) -> long {
        for (;;) {
            const ssize_t n = ::read(fd, aBuffer, aSize);
            if (n >= 0 || errno != EINTR) {
                aError = n < 0 ? errno : 0;
                return n;
            }
        }
    };
    const int err = ReadBounded(read, aText, aLimit);
    ::close(fd);
    return err == 0 ? TFileError{} : Fail(err, aPath);
}

TFileError CreateFolders(const std::string& aPath)
{
    if (aPath.empty())
        return Fail(ENOENT, aPath);
    try {
        // Each prefix ending before a slash is made in turn. For "/a/b" that is "/a", then "/a/b".
        // Starting at 1 means a leading slash never gives an empty prefix.
        for (std::size_t pos = 1;;) {
            const std::size_t slash = aPath.find('/', pos);
            const std::string part = aPath.substr(0, slash);
            // EEXIST is passed over so that folders already there are fine, but it also comes for
            // a file of that name, which the stat below catches.
            if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return Fail(errno, part);
            if (slash == std::string::npos)
                break;
            pos = slash + 1;
        }
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM, aPath);
    }
    struct stat st {};
    if (::stat(aPath.c_str(), &st) != 0)
        return Fail(errno, aPath);
    // Anything but a folder at the end gives ENOTDIR.
    return S_ISDIR(st.st_mode) ? TFileError{} : Fail(ENOTDIR, aPath);
}

TPendingFile::~TPendingFile()
{
    // A temp file that was never committed is removed with its object.
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
}

TFileError TPendingFile::Prepare(const std::string& aPath, std::string_view aText, unsigned aNewFileMode)
{
    // A second Prepare drops the temp file of the first.
    if (!FTemp.empty()) {
        ::unlink(FTemp.c_str());
        FTemp.clear();
    }
    try {
        int linkError = 0;
        // The text goes to where the links end, so a link at aPath stays a link.
        FTarget = FollowLinks(aPath, linkError);
        if (linkError != 0)
            return Fail(linkError, aPath);
        if (TFileError e = CreateFolders(ParentFolderOf(FTarget, ".")))
            return e;
        struct stat st {};
        // An existing file keeps its permission bits, including setuid, setgid and sticky. A new
        // one gets aNewFileMode, set with fchmod below, which the umask does not change.
        const mode_t mode =
            ::stat(FTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(aNewFileMode);

        // The temp file sits in the target's own folder, and so on its file system, which rename
        // needs in order to replace the target in one step.
        std::string temp = FTarget + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0)
            return Fail(errno, FTarget);
        // Recorded before any write, so that a failure below still leaves it for the destructor or
        // the next Prepare to remove.
        FTemp = temp;
        int err = 0;
        for (std::size_t done = 0; done < aText.size() && err == 0;) {
            const ssize_t w = ::write(fd, aText.data() + done, aText.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            // A write that makes no progress ends the loop as ENOSPC.
            if (w <= 0)
                err = w < 0 ? errno : ENOSPC;
            else
                done += static_cast<std::size_t>(w);
        }
        if (err == 0 && ::fchmod(fd, mode) != 0)
            err = errno;
        // fsync stores the bytes before Commit's rename can make them the target's.
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        // close can report a late write error; it is kept only when nothing failed before.
        if (::close(fd) != 0 && err == 0)
            err = errno;
        return err == 0 ? TFileError{} : Fail(err, FTarget);
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM, aPath);
    }
}

TFileError TPendingFile::Commit()
{
    // With no temp file (no Prepare yet, or after a Commit), EINVAL.
    if (FTemp.empty())
        return Fail(EINVAL, FTarget);
    // rename swaps the name over in one step: readers see either the old text or the new.
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
        return Fail(errno, FTarget);
    // Cleared so that the destructor no longer unlinks that name.
    FTemp.clear();
    // The rename itself lasts once the folder's entry is on disk.
    if (const int dirFd = ::open(ParentFolderOf(FTarget, ".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}
