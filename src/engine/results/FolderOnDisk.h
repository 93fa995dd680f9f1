// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a folder on the disk still holds what a scan recorded of it: noticed with one listing
// when the folder is opened, so that what the screen shows from the scan can say that the disk
// has moved on since.
#pragma once

#include "engine/scan/FileIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class TFolderOnDisk : std::uint8_t {
    fdSame,    // the sub-folders and entries the scan recorded, entries of the same length
    fdChanged, // an entry or sub-folder new or gone, or an entry of another length
    fdGone,    // the folder cannot be listed any more (gone, no folder, no permission)
};

// How the folder at aPath compares with what aIndex recorded for its folder aFolder: the names of
// its sub-folders and entries, and the length of each entry (a regular file's; 0 for any other
// kind).
TFolderOnDisk CompareWithScan(const TFileIndex& aIndex, std::size_t aFolder, const std::string& aPath);
