// SPDX-License-Identifier: GPL-3.0-or-later
// How many files and folders a scan met below each of its folders, from its record of every file:
// what a folder's "items" are, beside its size. Every screen that counts files or folders (the
// drives list, a saved scan's entry, the results header and rows, quarvel-scan --stats) shows
// these figures, and the views of file types and ages count the same files.
//
// Files: the regular files the scan examined, as `find -type f` lists them: each name of a file
// with several names (hard links) counts, whatever its size or the size limit. Symbolic links,
// devices, pipes and sockets are no files (they weigh nothing in the totals); neither is an entry
// that was listed but could not be examined (its kind is not known), nor anything the scan's rules
// left out.
// Folders: those below the folder that the scan listed or could not open, as
// `find -mindepth 1 -type d` lists them; the folder itself is not counted. Folders of other
// mounts (not entered), folders the rules left out and folders gone before they were listed count
// nothing, and neither does anything below them.
#pragma once

#include "engine/scan/FileIndex.h"

#include <cstdint>
#include <vector>

struct TTreeCount {
    std::uint64_t Files = 0;
    std::uint64_t Folders = 0;
    // The folders at or below the folder (the folder itself included) that the scan could not
    // read wholly or in part: those it could not open, and those it listed only in part (the
    // listing broke off, or some entry in it could not be examined). Where this is 0, every size
    // and count below the folder is complete; where it is not, they are lower bounds.
    std::uint64_t Unreadable = 0;
    bool operator==(const TTreeCount&) const = default;
};

// The counts of every folder of aIndex, by its number in aIndex. Reads every entry once.
std::vector<TTreeCount> CountBelowEachFolder(const TFileIndex& aIndex);

// The counts of the scan's start (folder 0); all zero for an index without folders.
TTreeCount CountBelowStart(const TFileIndex& aIndex);
