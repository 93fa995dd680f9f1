// SPDX-License-Identifier: GPL-3.0-or-later
// What a running or finished scan says about itself: its counts as text, the share of a drive's
// used space found so far and a steady estimate of the time left. The drives screen and
// quarvel-scan show what these functions write.
#pragma once

#include "engine/scan/Scanner.h"

#include <cstdint>
#include <optional>
#include <string>

// "1 file", "1 234 567 files" (translated).
std::string FilesText(std::uint64_t aFiles);
// "1 folder", "81 234 folders" (translated).
std::string FoldersText(std::uint64_t aFolders);
// The files of a scan: "1 234 567 files" when every file counts (no size limit; empty files and
// links, which add nothing, are still files); with a size limit, the files counted (larger than the
// limit) of those seen: "3 of 215 files counted" (translated).
std::string ScanFilesText(const TScanProgress& aProgress);
// A running scan: "1 234 567 files, 83.2 GB"; with a size limit "3 of 215 files counted, 1.2 GB".
std::string FoundSoFarText(const TScanProgress& aProgress);
// A finished scan: "1 234 567 files in 81 234 folders" ("3 of 215 files counted in 12 folders");
// when some folders could not be read (the totals are then lower bounds) that takes the folders'
// place: "1 234 567 files, 312 folders could not be read", so that the line stays short enough
// for the drives list.
std::string ScanCountsText(const TScanProgress& aProgress);
// "312 folders could not be read"; empty for none.
std::string UnreadableText(std::uint64_t aUnreadable);
// Why a scan gave no total: "Scan failed: not enough memory" (translated); empty for sfNone.
std::string ScanFailedText(TScanner::TFailure aFailure);
// Why a refresh found its way barred (TScanner::WayBarred), and what to do: "/home/ann/a is now
// a link, and links are not followed. Scan the whole folder again to see what changed."
// (translated); empty when nothing barred it.
std::string WayBarredText(const TScanner::TWayBarred& aBarred);

// What a scan of a whole drive is measured against: the drive's used space and, where its file
// system counts them, its inodes in use (0: not known).
struct TDriveToFind {
    std::int64_t FUsedSpace = 0;
    std::int64_t FUsedInodes = 0;
    bool operator==(const TDriveToFind&) const = default;
};

// The part of a drive that a scan has found, like with like, from 0 (beyond 1 when the scan finds
// more than the drive reports; callers cap it). Where the drive reports its inodes in use: the
// files and folders found (a file with several names once) against them, which follows the work
// the scan has done and which no file's size can move. Elsewhere: the space the files found take
// on the drive (allocated blocks, so that a sparse file adds only what it holds; a file with
// several names once) against its used space. Nothing when the drive reports neither. Either
// figure of the drive also holds what a scan never sees: folders it cannot read, file-system
// metadata and folders' own blocks, files deleted but still open.
std::optional<double> FoundShare(const TScanProgress& aProgress, const TDriveToFind& aDrive);
// "45% found" (translated): the share of a drive that a scan has found.
std::string UsedShareText(int aPercent);
// "about 40 s left", "about 3 min left", "about 2 h left", "a few seconds left" (translated).
std::string TimeLeftText(std::int64_t aSeconds);
// The time a scan has run, for the command line: "12 s", "3 min 05 s", "1 h 02 min".
std::string ElapsedText(std::int64_t aSeconds);

// The share found and the time left of one running scan of a drive, as shown. The share shown is
// the highest given so far (it never goes back) in whole percent, at most 99: 100 belongs to a
// finished scan, and a drive holds what a scan cannot see. The time left comes from the rate so
// far: shown only once the scan has run a few seconds and found some of the drive, smoothed so
// that one slow folder does not make it leap, and never rising (a figure that counts up is worse
// than one that holds for a moment). Fed a few times a second.
class TTimeLeftEstimate {
public:
    static constexpr double kFirstAfter = 3.0; // seconds of scanning before the first estimate
    static constexpr int kRunningPercentMax = 99;
    // aElapsed: seconds since the scan started; aShare: the part of the drive found (FoundShare).
    void Update(double aElapsed, double aShare);
    // Whole seconds, never negative; nothing until there is an estimate.
    std::optional<std::int64_t> SecondsLeft() const;
    // The share to show, 0..99; nothing before the first Update with a share.
    std::optional<int> SharePercent() const;

private:
    double FSmoothed = -1;   // seconds left, smoothed; below 0 while there is none
    double FShown = -1;      // the figure last given, never raised
    double FShareShown = -1; // the highest share given, 0..1; below 0 while there is none
};
