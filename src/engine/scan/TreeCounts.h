// SPDX-License-Identifier: GPL-3.0-or-later
// How many files and folders a scan met below each of its folders, from its record of every file:
// what a folder's "items" are, beside its size. Files are all entries that are not folders (each
// name of a file with several names, links and special files too); folders are those the scan
// listed or could not open below the folder, the folder itself not included. Other mounts, folders
// gone before they were listed, and what the scan's rules left out count nothing.
#pragma once

#include "engine/scan/FileIndex.h"

#include <cstdint>
#include <vector>

struct TTreeCount {
    std::uint64_t Files = 0;
    std::uint64_t Folders = 0;
    bool operator==(const TTreeCount&) const = default;
};

// The counts of every folder of aIndex, by its number in aIndex.
std::vector<TTreeCount> CountBelowEachFolder(const TFileIndex& aIndex);
