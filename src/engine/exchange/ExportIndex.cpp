// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/exchange/ExportIndex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr unsigned kProgressEvery = 4096;

// Folder 0 is the start folder: it is named by the index's start key and carries the start device,
// while any other folder uses its own name. A folder that was not opened, or was read with an
// error, is marked "read_error".
TNcduItem FolderItem(const TFileIndex& aIndex, std::size_t aFolder)
{
    TNcduItem item;
    item.Name = aFolder == 0 ? std::string_view(aIndex.StartKey()) : aIndex.FolderName(aFolder);
    item.ASize = aIndex.OwnSize(aFolder);
    item.DSize = aIndex.OwnAllocated(aFolder);
    item.ReadError = aIndex.State(aFolder) == TFolderState::fsNotOpened || aIndex.ReadError(aFolder);
    if (aFolder == 0)
        item.Dev = aIndex.StartDevice();
    return item;
}

TNcduItem FileItem(const TWalkEntry& aEntry)
{
    TNcduItem item;
    item.Name = aEntry.Name;
    // Unexamined and excluded entries get no modification time. Every other kind does.
    if (aEntry.Kind != TEntryKind::ekUnexamined && aEntry.Kind != TEntryKind::ekExcluded)
        item.MTime = aEntry.Modified;
    switch (aEntry.Kind) {
    case TEntryKind::ekFile:
        item.ASize = aEntry.Size;
        item.DSize = aEntry.Allocated;
        // An entry with several names is flagged as a hard link. For example, Names 3 gives
        // HardLink true and NLink 3.
        item.HardLink = aEntry.Names > 1;
        item.Ino = aEntry.Inode;
        item.NLink = aEntry.Names;
        break;
    case TEntryKind::ekLink:
        item.ASize = aEntry.Size;
        item.DSize = aEntry.Allocated;
        item.NotRegular = true;
        break;
    case TEntryKind::ekOther: item.NotRegular = true; break;
    case TEntryKind::ekUnexamined: item.ReadError = true; break;
    case TEntryKind::ekExcluded: item.Excluded = kNcduExcludedByPattern; break;
    }
    return item;
}

class TIndexExport {
public:
    TIndexExport(const TFileIndex& aIndex, TNcduWriter& aWriter, TExportCounts& aCounts,
                 const TExportProgress& aProgress)
        : FIndex(aIndex),
          FWriter(aWriter),
          FCounts(aCounts),
          FProgress(aProgress)
    {}

    // Depth-first with an explicit stack. Each turn writes the next sub-folder of the deepest
    // level, or closes that level once all its sub-folders are done. Since Enter writes a folder's
    // files first, its sub-folders follow them. An index with no folders writes nothing and
    // succeeds.
    bool Run()
    {
        if (FIndex.FolderCount() == 0)
            return true;
        if (!Enter(0))
            return false;
        while (!FStack.empty()) {
            TLevel& level = FStack.back();
            const std::span<const std::uint32_t> children = FIndex.SubFolders(level.Folder);
            if (level.Next == children.size()) {
                FWriter.CloseFolder();
                FStack.pop_back();
                continue;
            }
            // Next is advanced before Folder runs, because Enter may push onto FStack and move the
            // vector, which leaves `level` dangling.
            const std::uint32_t child = children[level.Next++];
            // Tell after each sub-folder counts it toward the progress, as files are counted.
            if (!Folder(child) || !Tell())
                return false;
        }
        return true;
    }

private:
    struct TLevel {
        std::uint32_t Folder = 0;
        std::size_t Next = 0; // its next sub-folder
    };

    // A sub-folder: entered, written empty, or left out (gone). False when told to stop.
    bool Folder(std::uint32_t aFolder)
    {
        // Gone folders are left out. Other mounts and excluded folders are written as empty
        // excluded ones, and not-opened folders as empty ones with "read_error". Only listed
        // folders are entered.
        switch (FIndex.State(aFolder)) {
        case TFolderState::fsGone: return true;
        case TFolderState::fsOtherMount: {
            TNcduItem item;
            item.Name = FIndex.FolderName(aFolder);
            item.Dev = FIndex.OtherMountDevice(aFolder);
            item.Excluded = kNcduExcludedOtherFs;
            FWriter.EmptyFolder(item);
            ++FCounts.OtherFileSystems;
            return true;
        }
        case TFolderState::fsExcluded: {
            TNcduItem item;
            item.Name = FIndex.FolderName(aFolder);
            item.Excluded = kNcduExcludedByPattern;
            FWriter.EmptyFolder(item);
            ++FCounts.Excluded;
            return true;
        }
        case TFolderState::fsNotOpened:
            ++FCounts.Folders;
            ++FCounts.Unreadable;
            FWriter.EmptyFolder(FolderItem(FIndex, aFolder));
            return true;
        case TFolderState::fsListed: return Enter(aFolder);
        }
        // This is reached only for a state the switch does not name, and such a folder is passed
        // over.
        return true;
    }

    bool Enter(std::uint32_t aFolder)
    {
        // Told as each folder is entered, as well as every so many entries.
        FSinceProgress = kProgressEvery - 1;
        if (!Tell())
            return false;
        const TNcduItem item = FolderItem(FIndex, aFolder);
        ++FCounts.Folders;
        FCounts.Unreadable += item.ReadError ? 1 : 0;
        FWriter.OpenFolder(item);
        FStack.push_back({aFolder, 0});
        bool going = true;
        // The visit cannot be cut short from inside, so once the progress asks to stop, `going`
        // makes the remaining entries do nothing.
        FIndex.Entries().VisitFolder(aFolder, [&](TEntryPlace aPlace) {
            if (!going)
                return;
            const TNcduItem file = FileItem(FIndex.Entries().Entry(aPlace));
            FWriter.File(file);
            // Entries carrying an exclusion count as Excluded, and the rest count as Files.
            ++(file.Excluded.empty() ? FCounts.Files : FCounts.Excluded);
            going = Tell();
        });
        return going;
    }

    // Tells the progress now and then; false when it asks to stop.
    bool Tell()
    {
        // With no progress set, this never stops. For example, a counter at 4095 becomes 4096
        // here, so the progress is told and the counter restarts at 0.
        if (!FProgress || ++FSinceProgress < kProgressEvery)
            return true;
        FSinceProgress = 0;
        return FProgress(FCounts);
    }

    const TFileIndex& FIndex;
    TNcduWriter& FWriter;
    TExportCounts& FCounts;
    const TExportProgress& FProgress;
    // One level per opened folder, with the deepest at the back. Each pop matches the OpenFolder
    // written when that level was pushed.
    std::vector<TLevel> FStack;
    unsigned FSinceProgress = 0;
};

} // namespace

bool ExportIndex(const TFileIndex& aIndex, TNcduWriter& aWriter, TExportCounts& aCounts,
                 const TExportProgress& aProgress)
{
    return TIndexExport(aIndex, aWriter, aCounts, aProgress).Run();
}
