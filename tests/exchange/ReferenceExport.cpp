// SPDX-License-Identifier: GPL-3.0-or-later
// Depth-first with an explicit stack: each level keeps its folder's names (read in full, then
// the listing closed) and a descriptor. Only the deepest levels keep their descriptor open; a
// level whose descriptor was given up is reopened from its child through "..", and checked to be
// the same folder, when the walk comes back to it. So neither the depth nor the length of a path
// meets a limit.
#include "exchange/ReferenceExport.h"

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

// One export's walk: the levels down to the folder being written, and what it writes to.
class TExportWalk {
public:
    TExportWalk(TNcduWriter& aWriter, TExportCounts& aCounts) : FWriter(aWriter), FCounts(aCounts) {}

    // Opens the start folder and writes it; false, with aError, when it cannot be opened.
    bool Begin(const std::string& aPath, std::string& aError)
    {
        TFd start = OpenDirectory(StartPathOf(aPath), O_NOFOLLOW);
        struct stat st {};
        if (!start.Valid() || ::fstat(start.Get(), &st) != 0) {
            aError = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
            return false;
        }
        FDevice = st.st_dev;
        // Another mount of the same file system (a bind mount) has the same device but not the
        // same mount: it is left out as the scan leaves it out.
        FStartMount = IdentityOf(start.Get());
        FStartKey = FolderKeyOf(aPath);
        TNcduItem root = ItemOf(FStartKey, st); // names its key, which outlives the writing
        root.Dev = static_cast<std::uint64_t>(st.st_dev);
        FCounts.Folders = 1;
        Enter(std::move(start), st, root);
        return true;
    }

    bool Done() const { return FLevels.empty(); }

    // One step: the next entry of the deepest folder, or the end of that folder. True when a
    // folder was entered.
    bool Step()
    {
        TLevel& level = FLevels.back();
        if (level.Next >= level.Names.size()) {
            CloseLevel();
            return false;
        }
        const char* name = level.Names.data() + level.Next;
        const std::size_t nameLength = std::strlen(name);
        level.Next += nameLength + 1;
        const std::string_view nameView(name, nameLength);
        struct stat entry {};
        if (::fstatat(level.Fd.Get(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return false; // gone since the listing
            TNcduItem item;
            item.Name = nameView;
            item.ReadError = true;
            FWriter.File(item);
            ++FCounts.Files;
            return false;
        }
        if (!S_ISDIR(entry.st_mode)) {
            WriteFile(nameView, entry);
            return false;
        }
        ++FCounts.Folders;
        return EnterFolder(level, name, entry);
    }

private:
    // aItem's name may lie in the names of the deepest level: it is written before the levels grow.
    void Enter(TFd aFd, const struct stat& aStat, TNcduItem& aItem)
    {
        TLevel level;
        level.Fd = std::move(aFd);
        level.Dev = aStat.st_dev;
        level.Ino = aStat.st_ino;
        aItem.ReadError = !ReadNames(level.Fd.Get(), level.Names, FBuffer);
        FCounts.Unreadable += aItem.ReadError ? 1 : 0;
        FWriter.OpenFolder(aItem);
        FLevels.push_back(std::move(level));
        if (FLevels.size() > kOpenLevels)
            FLevels[FLevels.size() - 1 - kOpenLevels].Fd = TFd();
    }

    void CloseLevel()
    {
        FWriter.CloseFolder();
        TFd child = std::move(FLevels.back().Fd);
        FLevels.pop_back();
        if (FLevels.empty() || FLevels.back().Fd.Valid())
            return;
        // Back to a level whose descriptor was given up: its folder is the child's parent,
        // unless the tree was moved meanwhile; then what is left of it is not read.
        TLevel& parent = FLevels.back();
        TFd reopened(::openat(child.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat parentStat {};
        if (reopened.Valid() && ::fstat(reopened.Get(), &parentStat) == 0 && parentStat.st_dev == parent.Dev &&
            parentStat.st_ino == parent.Ino) {
            parent.Fd = std::move(reopened);
        } else {
            parent.Next = parent.Names.size();
            ++FCounts.Unreadable;
        }
    }

    void WriteFile(std::string_view aName, const struct stat& aEntry)
    {
        TNcduItem item = ItemOf(aName, aEntry);
        item.MTime = static_cast<std::int64_t>(aEntry.st_mtim.tv_sec);
        if (!S_ISREG(aEntry.st_mode)) {
            item.NotRegular = true;
            item.DSize = S_ISLNK(aEntry.st_mode) ? item.DSize : 0;
            item.ASize = S_ISLNK(aEntry.st_mode) ? item.ASize : 0;
        } else if (aEntry.st_nlink > 1) {
            item.HardLink = true;
            item.Ino = static_cast<std::uint64_t>(aEntry.st_ino);
            item.NLink = static_cast<std::uint64_t>(aEntry.st_nlink);
        }
        FWriter.File(item);
        ++FCounts.Files;
    }

    void WriteOtherMount(std::string_view aName, dev_t aDevice)
    {
        TNcduItem folder;
        folder.Name = aName;
        folder.Dev = static_cast<std::uint64_t>(aDevice);
        folder.Excluded = "othfs";
        FWriter.EmptyFolder(folder);
        ++FCounts.OtherFileSystems;
    }

    // A sub-folder of aLevel: entered unless it is on another mount, gone or not the folder
    // listed (then written empty, as unreadable). True when entered (aLevel is then not valid).
    bool EnterFolder(TLevel& aLevel, const char* aName, const struct stat& aEntry)
    {
        const std::string_view name(aName);
        TNcduItem folder = ItemOf(name, aEntry);
        if (aEntry.st_dev != FDevice) {
            WriteOtherMount(name, aEntry.st_dev);
            return false;
        }
        TFd fd(::openat(aLevel.Fd.Get(), aName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!fd.Valid() && errno == ENOENT)
            return false;
        if (fd.Valid() && FStartMount.FValid) {
            const TMountIdentity mount = IdentityOf(fd.Get());
            if (mount.FValid && !mount.SameAs(FStartMount)) {
                WriteOtherMount(name, aEntry.st_dev);
                return false;
            }
        }
        if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || opened.st_dev != aEntry.st_dev ||
            opened.st_ino != aEntry.st_ino) {
            folder.ReadError = true;
            FWriter.EmptyFolder(folder);
            ++FCounts.Unreadable;
            return false;
        }
        Enter(std::move(fd), aEntry, folder);
        return true;
    }

    TNcduWriter& FWriter;
    TExportCounts& FCounts;
    std::vector<char> FBuffer = std::vector<char>(64 * 1024);
    std::string FStartKey;
    dev_t FDevice = 0;
    TMountIdentity FStartMount;
    std::vector<TLevel> FLevels;
};

} // namespace

bool ReferenceExport(const std::string& aPath, TNcduWriter& aWriter, TExportCounts& aCounts, std::string& aError)
{
    TExportWalk walk(aWriter, aCounts);
    if (!walk.Begin(aPath, aError))
        return false;
    while (!walk.Done())
        walk.Step();
    return true;
}
