// SPDX-License-Identifier: GPL-3.0-or-later
// What a deletion takes beyond what the scan counted: a collected folder is emptied whole, also of
// what the scan's rules left out below it (a `.git`, a cache folder, files of an excluded
// pattern), which the scan never entered and so weighed at nothing. Before the user confirms, the
// deletion dialog asks for those places in the scan's record and weighs them on the disk, so that
// it can name them and announce what the deletion really frees.
#pragma once

#include "engine/files/IndexQueries.h"
#include "engine/results/DeleteRecords.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TFileIndex;

// One thing the scan's rules left out, at or below a collected item.
struct TLeftOutPlace {
    std::string Path;      // its full path
    bool IsFolder = false; // a folder not entered, or any other entry (a file, a link)
    std::size_t Item = 0;  // the collected item (its number in the list) whose deletion removes it
};

// The places the rules left out at or below the collected items aItems, each once, found in the
// scan's record aIndex: below a collected folder, and a collected folder or file that the rules
// left out itself. An item that lies inside another collected folder adds nothing of its own (that
// folder's deletion takes it). Items the record does not hold add nothing.
std::vector<TLeftOutPlace> LeftOutPlaces(const TFileIndex& aIndex, const std::vector<TDeleteItem>& aItems);

struct TLeftOutWeight {
    std::vector<std::int64_t> ByItem; // bytes found below each collected item (by its number)
    std::int64_t Bytes = 0;           // all of them together, saturated
    std::uint64_t Files = 0;          // entries that are not folders, each name once
    std::size_t Places = 0;           // the places weighed
    std::vector<std::string> Names;   // the places' names, each once, in the order met (kMaxLeftOutNames at most)
    bool MoreNames = false;           // there were more names than those kept
    bool Stopped = false;             // a stop came before every place was weighed: the figures are partial
};

inline constexpr std::size_t kMaxLeftOutNames = 3;

// Weighs aPlaces on the disk as the scan weighs (by length or by space on the drive; a file left
// out alone always by its length, as the deletion counts it), for aItemCount collected items.
// A folder is walked without rules, never following a link nor entering another mount, as a
// deletion empties it; what cannot be read counts nothing (the figures are then lower bounds).
// aStop is looked at between places and during each walk.
TLeftOutWeight WeighLeftOut(const std::vector<TLeftOutPlace>& aPlaces, std::size_t aItemCount, TWeigh aWeigh,
                            const std::atomic<bool>& aStop);
