// SPDX-License-Identifier: GPL-3.0-or-later
// How the questions to a scan's record weigh one entry: by its length (regular files only; links
// and special files weigh 0) or by the space it takes on the drive, a file with several names at
// its first name in the whole record, wherever the question begins (engine/scan/DiskUsage.h).
#pragma once

#include "engine/files/IndexQueries.h"
#include "engine/scan/DiskUsage.h"

#include <cstdint>
#include <optional>

class TEntryWeigher {
public:
    TEntryWeigher(const TFileIndex& aIndex, TWeigh aWeigh)
    {
        if (aWeigh == TWeigh::wDiskUsage)
            FSpace.emplace(aIndex);
    }
    std::int64_t operator()(const TEntryBlock& aBlock, TEntryPlace aPlace) const
    {
        if (FSpace)
            return FSpace->SpaceOf(aBlock, aPlace);
        return aBlock.Kind(aPlace.At) == TEntryKind::ekFile ? aBlock.Size(aPlace.At) : 0;
    }

private:
    std::optional<TFirstNames> FSpace;
};
