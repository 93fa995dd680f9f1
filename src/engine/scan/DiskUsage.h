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

// The space entries count for, met in any order: each file with several names counts at its first
// name in the index's order, its other names 0; links by their blocks, other kinds 0.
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
