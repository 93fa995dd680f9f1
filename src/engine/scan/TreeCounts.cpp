// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/TreeCounts.h"

std::vector<TTreeCount> CountBelowEachFolder(const TFileIndex& aIndex)
{
    const std::size_t folders = aIndex.FolderCount();
    std::vector<TTreeCount> counts(folders);
    const TWalkEntries& entries = aIndex.Entries();
    for (std::size_t folder = 0; folder < folders; ++folder) {
        counts[folder].Files = entries.CountIn(folder);
        // Entries the scan's rules left out are no files of it.
        if (aIndex.LeavesOut(folder))
            entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
                if (entries.Block(aPlace.Block).Kind(aPlace.At) == TEntryKind::ekExcluded)
                    --counts[folder].Files;
            });
    }
    // Every folder comes after the one that holds it: from the last one up, each adds itself and
    // what lies below it to its parent.
    for (std::size_t folder = folders; folder-- > 1;) {
        const TFolderState state = aIndex.State(folder);
        if (state != TFolderState::fsListed && state != TFolderState::fsNotOpened)
            continue;
        TTreeCount& parent = counts[aIndex.Parent(folder)];
        parent.Files += counts[folder].Files;
        parent.Folders += counts[folder].Folders + 1;
    }
    return counts;
}
