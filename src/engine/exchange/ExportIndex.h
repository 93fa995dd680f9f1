// SPDX-License-Identifier: GPL-3.0-or-later
// The export of a finished scan from its index (engine/scan/FileIndex.h): the tree as the walk
// met it, written without reading the disk again. Entries come folder by folder, each folder's
// files as listed, then its sub-folders.
#pragma once

#include "engine/exchange/NcduWriter.h"
#include "engine/scan/FileIndex.h"

#include <cstdint>
#include <functional>

struct TExportCounts {
    std::uint64_t Folders = 0;
    std::uint64_t Files = 0;
    std::uint64_t Unreadable = 0; // folders written with "read_error" (wholly or partly unread)
    std::uint64_t OtherFileSystems = 0;
    std::uint64_t Excluded = 0; // files and folders the scan's rules left out ("pattern")
};

// Told the counts so far, now and then while an export is written. Returning false stops it.
using TExportProgress = std::function<bool(const TExportCounts& aCounts)>;

// Why an export that its progress stopped ended.
inline constexpr const char* kExportStopped = "stopped";

// Writes the start folder of aIndex and everything below it through aWriter, whose Begin has been
// called and whose Finish is the caller's. What the walk could not open, or read only in part,
// carries "read_error"; a folder of another mount is written as excluded "othfs", and what the
// scan's rules left out (by pattern, hidden name or cache tag) as excluded "pattern", as ncdu
// writes what its --exclude and --exclude-caches leave out (a folder as an empty one). aProgress is
// told the counts now and then (every few thousand entries); when it returns false, writing ends
// and the result is false (what was written is cut short, for the caller to throw away).
bool ExportIndex(const TFileIndex& aIndex, TNcduWriter& aWriter, TExportCounts& aCounts,
                 const TExportProgress& aProgress = {});
