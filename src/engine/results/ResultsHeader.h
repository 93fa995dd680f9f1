// SPDX-License-Identifier: GPL-3.0-or-later
// What the results screen's header says about the totals of the folder on show: at the root of
// a drive, the drive's used space beside what the scan found, and why the two differ when they
// differ by more than a few percent; anywhere, that the totals are lower bounds when some folders
// could not be read. The screen only shows what DecideResultsHeader returns.
#pragma once

#include "platform/Drives.h"

#include <cstdint>
#include <string>
#include <vector>

// What the header is decided from.
struct TTotalsFacts {
    std::int64_t Found = 0;         // the scan's total of the folder on show: what its slices and rows add up to
    bool AtDriveRoot = false;       // the folder on show is the root of a drive (its mount point)
    std::int64_t DriveUsed = -1;    // the drive's used space (DriveUsedSpace); below 0 when not known
    std::uint64_t Unreadable = 0;   // folders the scan could not read (wholly or in part)
    std::int64_t FileSizeLimit = 0; // the scan counted only files above this size
    std::size_t MountsInside = 0;   // other file systems mounted below the drive's root (not entered)
};

// Why what a scan found differs from a drive's used space.
enum class TGapCause : std::uint8_t {
    gcMetadata,     // found less: the file system's own data, folders, the unused ends of blocks
    gcUnreadable,   // found less: folders that could not be read
    gcSizeLimit,    // found less: files at or below the size limit were not counted
    gcMountsInside, // found less: files hidden below the mount points of other file systems
    gcFullLengths,  // found more: sparse and compressed files at full length, hard links in each folder
};

struct TResultsHeader {
    bool ShowUsed = false;         // the drive's used space is shown beside what was found
    bool GapWorthSaying = false;   // found and used differ by more than kGapWorthSaying
    std::vector<TGapCause> Causes; // the likely causes, in the order they are named; empty without a gap
    std::string Note;              // the causes in words (translated); empty without a gap
    std::string LowerBound;        // "12 folders could not be read: the sizes shown are lower bounds"; or empty
};

// The share of the larger figure by which found and used must differ to be worth a word.
inline constexpr double kGapWorthSaying = 0.05;
// Below this many bytes a difference is never worth a word (a nearly empty drive).
inline constexpr std::int64_t kGapFloor = 16LL * 1024 * 1024;

// Whether found and used differ enough to explain; false when used is not known.
bool GapWorthSaying(std::int64_t aFound, std::int64_t aUsed);
TResultsHeader DecideResultsHeader(const TTotalsFacts& aFacts);
// The drives of aDrives mounted below aRoot (aRoot itself excluded), by their paths.
std::size_t CountMountsInside(const std::string& aRoot, const std::vector<TDriveInfo>& aDrives);
