// SPDX-License-Identifier: GPL-3.0-or-later
// The questions asked of a finished scan's record of every file (engine/scan/FileIndex.h), below
// one of its folders: which files match a name and filters, what kinds of files take the space,
// and how old they are. Each reads the record once and builds a path only for what it keeps.
#pragma once

#include "engine/files/AgeTotals.h"
#include "engine/files/FileFilter.h"
#include "engine/files/NameMatcher.h"
#include "engine/files/TopFiles.h"
#include "engine/files/TypeTotals.h"
#include "engine/scan/FileIndex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// How a query weighs an entry: by its length, as a scan counts by default (links and special
// files weigh 0), or by the space it takes on the drive, a file with several names once in the
// scan (engine/scan/DiskUsage.h).
enum class TWeigh : std::uint8_t { wLength, wDiskUsage };

// Every entry below aFolder that is not a folder (each name of a file with several names), that
// aMatcher (null: any) and aFilter accept, by weight: the aTop heaviest at most, heaviest first,
// equal weights in the byte order of their paths. Paths are the folder keys of aIndex followed by
// the entry's name.
// Each kept file has its last change time. aTally (when given) gets how many entries matched in
// all and what they weigh together, the ones beyond aTop included. When aStop (if given) turns
// true, the search ends at the next entry, with what it found so far and Stopped set.
struct TFindTally {
    std::uint64_t Count = 0;
    std::int64_t Bytes = 0;
    bool Stopped = false;
};
std::vector<TSizedPath> FindFiles(const TFileIndex& aIndex, std::size_t aFolder, const TNameMatcher* aMatcher,
                                  const TFileFilter& aFilter, std::size_t aTop, TWeigh aWeigh,
                                  TFindTally* aTally = nullptr, const std::atomic<bool>* aStop = nullptr);

// The regular files below aFolder by extension.
TTypeTotals TypesBelow(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh);

// The regular files below aFolder by the local month they last changed in; aNow as TAgeTotals.
TAgeTotals AgesBelow(const TFileIndex& aIndex, std::size_t aFolder, std::int64_t aNow, TWeigh aWeigh);
