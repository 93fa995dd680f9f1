// SPDX-License-Identifier: GPL-3.0-or-later
// Depth-first with an explicit stack: each level keeps its folder's names (read in full, then
// the listing closed) and a descriptor. Only the deepest levels keep their descriptor open; a
// level whose descriptor was given up is reopened from its child through "..", and checked to be
// the same folder, when the walk comes back to it. So neither the depth nor the length of a path
// meets a limit.
#include "engine/exchange/ExportWalk.h"

#include "platform/FolderWalk.h"
#include "platform/linux/MountIdentity.h"
#include "platform/linux/PosixPath.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How many levels, counted from the deepest, keep their descriptor open.
constexpr std::size_t kOpenLevels = 64;
// Entries of one folder between two calls of the progress.
constexpr unsigned kProgressEvery = 4096;

struct TLevel {
    TFd Fd;
    dev_t Dev = 0;
    ino_t Ino = 0;
    std::string Names; // the folder's names, each ended by a NUL
    std::size_t Next = 0;
};

// A getdents64 record: 8 bytes inode, 8 bytes offset, 2 bytes record length, 1 byte type, then
// the NUL-ended name.
constexpr std::size_t kRecordLengthAt = 16;
constexpr std::size_t kNameAt = 19;

// Reads every name of the open folder aFd into aNames (NUL-ended, "." and ".." left out); false
// when the listing failed (the names read before that are kept).
bool ReadNames(int aFd, std::string& aNames, std::vector<char>& aBuffer)
{
    for (;;) {
        const long got = ::syscall(SYS_getdents64, aFd, aBuffer.data(), aBuffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (long pos = 0; pos < got;) {
            const char* record = aBuffer.data() + pos;
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, record + kRecordLengthAt, sizeof recordLength);
            const char* name = record + kNameAt;
            if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
                aNames += name;
                aNames += '\0';
            }
            pos += recordLength;
        }
    }
}

std::int64_t DiskSize(const struct stat& aStat) { return static_cast<std::int64_t>(aStat.st_blocks) * 512; }

TNcduItem ItemOf(std::string_view aName, const struct stat& aStat)
{
    TNcduItem item;
    item.Name = aName;
    item.ASize = static_cast<std::int64_t>(aStat.st_size);
    item.DSize = DiskSize(aStat);
    return item;
}

} // namespace

bool ExportFolderTree(const std::string& aPath, TNcduWriter& aWriter, TExportCounts& aCounts, std::string& aError,
                      const TExportProgress& aProgress)
{
    TFd start = OpenDirectory(StartPathOf(aPath), O_NOFOLLOW);
    struct stat st {};
    if (!start.Valid() || ::fstat(start.Get(), &st) != 0) {
        aError = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    const dev_t device = st.st_dev;
    // Another mount of the same file system (a bind mount) has the same device but not the same
    // mount: it is left out as the scan leaves it out.
    const TMountIdentity startMount = IdentityOf(start.Get());
    const std::string startKey = FolderKeyOf(aPath);

    std::vector<TLevel> levels;
    levels.emplace_back();
    levels.back().Fd = std::move(start);
    levels.back().Dev = st.st_dev;
    levels.back().Ino = st.st_ino;
    TNcduItem root = ItemOf(startKey, st);
    root.Dev = static_cast<std::uint64_t>(st.st_dev);
    root.ReadError = !ReadNames(levels.back().Fd.Get(), levels.back().Names, buffer);
    aCounts.Folders = 1;
    aCounts.Unreadable += root.ReadError ? 1 : 0;
    aWriter.OpenFolder(root);

    const auto writeOtherMount = [&](std::string_view aName, dev_t aDevice) {
        TNcduItem folder;
        folder.Name = aName;
        folder.Dev = static_cast<std::uint64_t>(aDevice);
        folder.Excluded = "othfs";
        aWriter.EmptyFolder(folder);
        ++aCounts.OtherFileSystems;
    };
    // Entries since the progress was last told; a folder entered tells it at once.
    unsigned sinceProgress = kProgressEvery;
    while (!levels.empty()) {
        if (aProgress && ++sinceProgress >= kProgressEvery) {
            sinceProgress = 0;
            if (!aProgress(aCounts)) {
                aError = kExportStopped;
                return false;
            }
        }
        TLevel& level = levels.back();
        if (level.Next >= level.Names.size()) {
            aWriter.CloseFolder();
            TFd child = std::move(level.Fd);
            levels.pop_back();
            if (levels.empty() || levels.back().Fd.Valid())
                continue;
            // Back to a level whose descriptor was given up: its folder is the child's parent,
            // unless the tree was moved meanwhile; then what is left of it is not read.
            TLevel& parent = levels.back();
            TFd reopened(::openat(child.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat parentStat {};
            if (reopened.Valid() && ::fstat(reopened.Get(), &parentStat) == 0 && parentStat.st_dev == parent.Dev &&
                parentStat.st_ino == parent.Ino) {
                parent.Fd = std::move(reopened);
            } else {
                parent.Next = parent.Names.size();
                ++aCounts.Unreadable;
            }
            continue;
        }
        const char* name = level.Names.data() + level.Next;
        const std::size_t nameLength = std::strlen(name);
        level.Next += nameLength + 1;
        const std::string_view nameView(name, nameLength);
        struct stat entry {};
        if (::fstatat(level.Fd.Get(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone since the listing
            TNcduItem item;
            item.Name = nameView;
            item.ReadError = true;
            aWriter.File(item);
            ++aCounts.Files;
            continue;
        }
        if (!S_ISDIR(entry.st_mode)) {
            TNcduItem item = ItemOf(nameView, entry);
            if (!S_ISREG(entry.st_mode)) {
                item.NotRegular = true;
                item.DSize = S_ISLNK(entry.st_mode) ? item.DSize : 0;
                item.ASize = S_ISLNK(entry.st_mode) ? item.ASize : 0;
            } else if (entry.st_nlink > 1) {
                item.HardLink = true;
                item.Ino = static_cast<std::uint64_t>(entry.st_ino);
                item.NLink = static_cast<std::uint64_t>(entry.st_nlink);
            }
            aWriter.File(item);
            ++aCounts.Files;
            continue;
        }
        ++aCounts.Folders;
        TNcduItem folder = ItemOf(nameView, entry);
        if (entry.st_dev != device) {
            writeOtherMount(nameView, entry.st_dev);
            continue;
        }
        TFd fd(::openat(level.Fd.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!fd.Valid() && errno == ENOENT)
            continue;
        if (fd.Valid() && startMount.FValid) {
            const TMountIdentity mount = IdentityOf(fd.Get());
            if (mount.FValid && !mount.SameAs(startMount)) {
                writeOtherMount(nameView, entry.st_dev);
                continue;
            }
        }
        if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || opened.st_dev != entry.st_dev ||
            opened.st_ino != entry.st_ino) {
            folder.ReadError = true;
            aWriter.EmptyFolder(folder);
            ++aCounts.Unreadable;
            continue;
        }
        TLevel child;
        child.Fd = std::move(fd);
        child.Dev = entry.st_dev;
        child.Ino = entry.st_ino;
        folder.ReadError = !ReadNames(child.Fd.Get(), child.Names, buffer);
        aCounts.Unreadable += folder.ReadError ? 1 : 0;
        aWriter.OpenFolder(folder);
        sinceProgress = kProgressEvery;
        levels.push_back(std::move(child)); // `level` is not used after this
        if (levels.size() > kOpenLevels)
            levels[levels.size() - 1 - kOpenLevels].Fd = TFd();
    }
    return true;
}
