// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/exchange/ExportIndex.h"

#include <cstdint>
#include <vector>

namespace {

constexpr unsigned kProgressEvery = 4096;

// Each folder's sub-folders, found from the parents once: aFirst[f] .. aFirst[f + 1] in aChildren.
struct TChildren {
    std::vector<std::uint32_t> First;
    std::vector<std::uint32_t> Children;
};

TChildren ChildrenOf(const TFileIndex& aIndex)
{
    const std::size_t count = aIndex.FolderCount();
    TChildren children;
    children.First.assign(count + 1, 0);
    for (std::size_t folder = 1; folder < count; ++folder)
        ++children.First[aIndex.Parent(folder) + 1];
    for (std::size_t i = 1; i <= count; ++i)
        children.First[i] += children.First[i - 1];
    children.Children.resize(count > 0 ? count - 1 : 0);
    std::vector<std::uint32_t> next(children.First.begin(), children.First.end() - 1);
    // A folder's sub-folders were numbered from the last listed to the first: taken from the
    // highest number down, they come in the order of the listing.
    for (std::size_t folder = count; folder-- > 1;)
        children.Children[next[aIndex.Parent(folder)]++] = static_cast<std::uint32_t>(folder);
    return children;
}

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
    switch (aEntry.Kind) {
    case TEntryKind::ekFile:
        item.ASize = aEntry.Size;
        item.DSize = aEntry.Allocated;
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
          FProgress(aProgress),
          FChildren(ChildrenOf(aIndex))
    {}

    bool Run()
    {
        if (FIndex.FolderCount() == 0)
            return true;
        if (!Enter(0))
            return false;
        while (!FStack.empty()) {
            TLevel& level = FStack.back();
            if (level.Next == FChildren.First[level.Folder + 1]) {
                FWriter.CloseFolder();
                FStack.pop_back();
                continue;
            }
            const std::uint32_t child = FChildren.Children[level.Next++];
            if (!Folder(child) || !Tell())
                return false;
        }
        return true;
    }

private:
    struct TLevel {
        std::uint32_t Folder = 0;
        std::uint32_t Next = 0; // its next sub-folder, in FChildren
    };

    // A sub-folder: entered, written empty, or left out (gone). False when told to stop.
    bool Folder(std::uint32_t aFolder)
    {
        switch (FIndex.State(aFolder)) {
        case TFolderState::fsGone: return true;
        case TFolderState::fsOtherMount: {
            TNcduItem item;
            item.Name = FIndex.FolderName(aFolder);
            item.Dev = FIndex.OtherMountDevice(aFolder);
            item.Excluded = "othfs";
            FWriter.EmptyFolder(item);
            ++FCounts.OtherFileSystems;
            return true;
        }
        case TFolderState::fsNotOpened:
            ++FCounts.Folders;
            ++FCounts.Unreadable;
            FWriter.EmptyFolder(FolderItem(FIndex, aFolder));
            return true;
        case TFolderState::fsListed: return Enter(aFolder);
        }
        return true;
    }

    bool Enter(std::uint32_t aFolder)
    {
        const TNcduItem item = FolderItem(FIndex, aFolder);
        ++FCounts.Folders;
        FCounts.Unreadable += item.ReadError ? 1 : 0;
        FWriter.OpenFolder(item);
        FStack.push_back({aFolder, FChildren.First[aFolder]});
        bool going = true;
        FIndex.Entries().VisitFolder(aFolder, [&](TEntryPlace aPlace) {
            if (!going)
                return;
            FWriter.File(FileItem(FIndex.Entries().Entry(aPlace)));
            ++FCounts.Files;
            going = Tell();
        });
        return going;
    }

    // Tells the progress now and then; false when it asks to stop.
    bool Tell()
    {
        if (!FProgress || ++FSinceProgress < kProgressEvery)
            return true;
        FSinceProgress = 0;
        return FProgress(FCounts);
    }

    const TFileIndex& FIndex;
    TNcduWriter& FWriter;
    TExportCounts& FCounts;
    const TExportProgress& FProgress;
    TChildren FChildren;
    std::vector<TLevel> FStack;
    unsigned FSinceProgress = 0;
};

} // namespace

bool ExportIndex(const TFileIndex& aIndex, TNcduWriter& aWriter, TExportCounts& aCounts,
                 const TExportProgress& aProgress)
{
    return TIndexExport(aIndex, aWriter, aCounts, aProgress).Run();
}
