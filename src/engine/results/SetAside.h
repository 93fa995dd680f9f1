// SPDX-License-Identifier: GPL-3.0-or-later
// The collected items as the views of a folder see them: what they take out of the totals by type
// and by age below that folder, so that a collected file leaves every view at once and counts in
// the collected total alone.
#pragma once

#include "engine/files/AgeTotals.h"
#include "engine/files/IndexQueries.h"
#include "engine/files/TypeTotals.h"
#include "engine/results/ResultsModel.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The collected items below aFolder of aIndex, as the record knows them.
struct TSetAside {
    bool Whole = false;               // aFolder itself is collected, or lies in a collected folder
    std::vector<std::size_t> Folders; // collected folders below it, none inside another
    std::vector<TEntryPlace> Files;   // collected files below it, none inside a collected folder
};
TSetAside SetAsideBelow(const TFileIndex& aIndex, std::size_t aFolder, std::span<const TCollectedItem> aCollected);

// TypesBelow and AgesBelow without what the collected items hold.
TTypeTotals TypesLeftBelow(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh,
                           std::span<const TCollectedItem> aCollected);
TAgeTotals AgesLeftBelow(const TFileIndex& aIndex, std::size_t aFolder, std::int64_t aNow, TWeigh aWeigh,
                         std::span<const TCollectedItem> aCollected);

// Of what FindFiles (without a name) below aFolder would count and weigh with aFilter, the part
// the collected items hold: all of it when aFolder lies in a collected folder.
TFindTally SetAsideTally(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh,
                         std::span<const TCollectedItem> aCollected, const TFileFilter& aFilter);
