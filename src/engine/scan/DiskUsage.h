// SPDX-License-Identifier: GPL-3.0-or-later
// A scan measured by the space its files take on the drive instead of their length, as du counts
// by default: every regular file and link by its allocated blocks, each folder's own blocks as
// well, and a file with several names once in the scan, at the first name met in the index's
// order (folders in order, each folder's entries as listed).
#pragma once

#include "engine/scan/FileIndex.h"
#include "platform/FolderWalk.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

// The space entries count for, in the index's order.
class TSpaceOnce {
public:
    // The space of the entry at aAt of aBlock; 0 for another name of a file already counted.
    std::int64_t SpaceOf(const TEntryBlock& aBlock, std::uint32_t aAt);

private:
    std::unordered_set<std::uint64_t> FCounted; // inodes of files with several names
};

// The same weights for entries met in any order: each file with several names counts at its
// first name in the index's order.
class TFirstNames {
public:
    explicit TFirstNames(const TFileIndex& aIndex);
    std::int64_t SpaceOf(const TEntryBlock& aBlock, TEntryPlace aPlace) const;

private:
    std::unordered_map<std::uint64_t, std::uint64_t> FFirst; // inode -> place (block << 32 | entry)
};

// Rewrites aWalk's folder figures (FBytes, FCounted) and its biggest files (aKeepLargest at most,
// in the walk's order) by space on the drive, from aIndex, the index of that walk. A file counts
// when its space is greater than aLimit; a folder's own space always counts.
void MeasureDiskUsage(const TFileIndex& aIndex, TFolderWalk& aWalk, std::int64_t aLimit, std::size_t aKeepLargest);
