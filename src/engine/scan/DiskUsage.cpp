// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/DiskUsage.h"

#include "platform/MathUtil.h"
#include "platform/WalkShared.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

// For each inode with more than one name, records the place of the first name met, taking folders
// in order and entries as listed. try_emplace keeps the earliest place. A place is packed as the
// block in the high 32 bits and the entry in the low.
TFirstNames::TFirstNames(const TFileIndex& aIndex)
{
    const TWalkEntries& entries = aIndex.Entries();
    for (std::size_t folder = 0; folder < aIndex.FolderCount(); ++folder)
        entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            const auto [inode, names] = entries.Block(aPlace.Block).HardLink(aPlace.At);
            if (names > 1)
                FFirst.try_emplace(inode, (std::uint64_t{aPlace.Block} << 32) | aPlace.At);
        });
}

std::int64_t TFirstNames::SpaceOf(const TEntryBlock& aBlock, TEntryPlace aPlace) const
{
    const TEntryKind kind = aBlock.Kind(aPlace.At);
    // Only regular files and links take space here; folders' own blocks are counted by the caller.
    if (kind != TEntryKind::ekFile && kind != TEntryKind::ekLink)
        return 0;
    if (kind == TEntryKind::ekFile) {
        const auto [inode, names] = aBlock.HardLink(aPlace.At);
        const auto first = FFirst.find(inode);
        // A file with several names counts only at its recorded first place; its other names count
        // 0. An inode missing from the map counts in full.
        if (names > 1 && first != FFirst.end() && first->second != ((std::uint64_t{aPlace.Block} << 32) | aPlace.At))
            return 0;
    }
    return aBlock.Allocated(aPlace.At);
}

namespace {

// The space of the aKeep-th biggest file (as TFirstNames counts them), or 0 when there are fewer.
std::int64_t LeastKept(const TFileIndex& aIndex, const TFirstNames& aSpace, std::int64_t aLimit, std::size_t aKeep)
{
    // Holds the aKeep biggest sizes seen so far, with the smallest of them on top to be replaced.
    std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> kept; // least on top
    const TWalkEntries& entries = aIndex.Entries();
    for (std::size_t folder = 0; folder < aIndex.FolderCount(); ++folder)
        entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            const TEntryBlock& block = entries.Block(aPlace.Block);
            const std::int64_t bytes = aSpace.SpaceOf(block, aPlace);
            // Only regular files above the limit are ranked; links add to totals but never rank.
            if (bytes <= aLimit || block.Kind(aPlace.At) != TEntryKind::ekFile)
                return;
            if (kept.size() < aKeep)
                kept.push(bytes);
            else if (bytes > kept.top()) {
                kept.pop();
                kept.push(bytes);
            }
        });
    // With fewer than aKeep files, or aKeep 0, the bar is 0, so every file above the limit passes
    // it.
    return kept.size() < aKeep || kept.empty() ? 0 : kept.top();
}

} // namespace

void MeasureDiskUsage(const TFileIndex& aIndex, TFolderWalk& aWalk, std::int64_t aLimit, std::size_t aKeepLargest)
{
    // Files that may rank among the biggest: at least as big as the last one kept. Only they go
    // to the walk's ranking, which builds their paths.
    const TFirstNames space(aIndex);
    const std::int64_t least = aKeepLargest > 0 ? LeastKept(aIndex, space, aLimit, aKeepLargest) : 0;
    std::vector<TWalkFile> files;
    const TWalkEntries& entries = aIndex.Entries();
    // Only folders that both the walk and the index hold are rewritten.
    const std::size_t count = std::min(aWalk.FFolders.size(), aIndex.FolderCount());
    for (std::size_t folder = 0; folder < count; ++folder) {
        TWalkFolder& record = aWalk.FFolders[folder];
        const bool listed = aIndex.State(folder) == TFolderState::fsListed;
        // A listed folder starts from its own blocks whatever the limit. One that was not listed
        // starts at 0 and is marked as not counted.
        record.FBytes = listed ? aIndex.OwnAllocated(folder) : 0;
        record.FCounted = listed;
        entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            const TEntryBlock& block = entries.Block(aPlace.Block);
            const std::int64_t bytes = space.SpaceOf(block, aPlace);
            if (bytes <= aLimit)
                return;
            record.FBytes = SaturatedAdd(record.FBytes, bytes);
            // Files equal to the bar all pass, so more than aKeepLargest candidates can reach the
            // merge.
            if (aKeepLargest > 0 && bytes >= least && block.Kind(aPlace.At) == TEntryKind::ekFile)
                files.push_back({folder, std::string(block.Name(aPlace.At)), bytes});
        });
    }
    aWalk.FLargest = MergeLargestFiles(std::move(files), aWalk.FFolders, aKeepLargest);
}
