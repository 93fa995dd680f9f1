// SPDX-License-Identifier: GPL-3.0-or-later
// What a running or finished scan says about itself: its counts as text, the share of a drive's
// used space found so far and a steady estimate of the time left. The drives screen and
// quarvel-scan show what these functions write.
#pragma once

#include "scan/Scanner.h"

#include <cstdint>
#include <optional>
#include <string>

// "1 file", "1 234 567 files" (translated).
std::string FilesText(std::uint64_t aFiles);
// "1 folder", "81 234 folders" (translated).
std::string FoldersText(std::uint64_t aFolders);
// A running scan: "1 234 567 files, 83.2 GB".
std::string FoundSoFarText(const TScanProgress& aProgress);
// A finished scan: "1 234 567 files in 81 234 folders"; when some folders could not be read
// (the totals are then lower bounds) that takes the folders' place: "1 234 567 files, 312
// folders could not be read", so that the line stays short enough for the drives list.
std::string ScanCountsText(const TScanProgress& aProgress);
// "312 folders could not be read"; empty for none.
std::string UnreadableText(std::uint64_t aUnreadable);

// The whole percent of aUsed that aFound makes, 0 to 100 (the files' lengths may add up to more
// than the blocks they use); nothing when aUsed is not known (0 or less).
std::optional<int> UsedSharePercent(std::int64_t aFound, std::int64_t aUsed);
// "45% found" (translated): the share of a drive's used space that a scan has found.
std::string UsedShareText(int aPercent);
// "about 40 s left", "about 3 min left", "about 2 h left", "a few seconds left" (translated).
std::string TimeLeftText(std::int64_t aSeconds);
// The time a scan has run, for the command line: "12 s", "3 min 05 s", "1 h 02 min".
std::string ElapsedText(std::int64_t aSeconds);

// The time left of a scan whose share of the used space is known, from the rate so far: shown
// only once the scan has run a few seconds and found some of the space, smoothed so that one slow
// folder does not make it leap, and never rising (a figure that counts up is worse than one that
// holds for a moment). Fed a few times a second.
class TTimeLeftEstimate {
public:
    static constexpr double kFirstAfter = 3.0; // seconds of scanning before the first estimate
    // aElapsed: seconds since the scan started; aShare: the part of the used space found, 0..1.
    void Update(double aElapsed, double aShare);
    // Whole seconds, never negative; nothing until there is an estimate.
    std::optional<std::int64_t> SecondsLeft() const;

private:
    double FSmoothed = -1; // seconds left, smoothed; below 0 while there is none
    double FShown = -1;    // the figure last given, never raised
};
