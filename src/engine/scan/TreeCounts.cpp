// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/TreeCounts.h"

namespace {

bool Counted(TFolderState aState) { return aState == TFolderState::fsListed || aState == TFolderState::fsNotOpened; }

} // namespace

std::vector<TTreeCount> CountBelowEachFolder(const TFileIndex& aIndex)
{
    const std::size_t folders = aIndex.FolderCount();
    std::vector<TTreeCount> counts(folders);
    const TWalkEntries& entries = aIndex.Entries();
    for (std::size_t folder = 0; folder < folders; ++folder) {
        const TFolderState state = aIndex.State(folder);
        if (!Counted(state))
            continue;
        TTreeCount& own = counts[folder];
        own.Unreadable = state == TFolderState::fsNotOpened || aIndex.ReadError(folder) ? 1 : 0;
        entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            if (entries.Block(aPlace.Block).Kind(aPlace.At) == TEntryKind::ekFile)
                ++own.Files;
        });
    }
    // Every folder comes after the one that holds it: from the last one up, each adds itself and
    // what lies below it to its parent. A folder that counts nothing adds nothing, and nothing
    // below it reaches its parent either (it holds only what was not entered).
    for (std::size_t folder = folders; folder-- > 1;) {
        if (!Counted(aIndex.State(folder)))
            continue;
        const TTreeCount& own = counts[folder];
        TTreeCount& parent = counts[aIndex.Parent(folder)];
        parent.Files += own.Files;
        parent.Folders += own.Folders + 1;
        parent.Unreadable += own.Unreadable;
    }
    return counts;
}

TTreeCount CountBelowStart(const TFileIndex& aIndex)
{
    if (aIndex.FolderCount() == 0)
        return {};
    return CountBelowEachFolder(aIndex)[0];
}
