// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/DriveEntries.h"

#include "engine/drives/DriveList.h"

#include "engine/scan/Scanner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The track-bar position is the index, and Limit rises with it. Step 0 has Limit 0, so every file
// larger than 0 bytes counts.
constexpr std::array<TFileSizeStep, kFileSizeStepCount> kFileSizeSteps{{
    {"OFF", 0xFFAAAAAA, 0},
    {"Tiny (>64Kb)", 0xFF90EE90, 65536},
    {"Small (>512Kb)", 0xFFFFD700, 524288},
    {"Medium (>1Mb)", 0xFFFF8C00, 1048576},
    {"Large (>32Mb)", 0xFFFF4500, 33554432},
    {"Huge (>128Mb)", 0xFFFF0000, 134217728},
}};

} // namespace

const TFileSizeStep& GetFileSizeStep(int aPosition)
{
    // Clamped before indexing: position -3 gives step 0 ("OFF") and 9 gives step 5, so the array
    // is never read outside its 6 steps.
    return kFileSizeSteps[static_cast<std::size_t>(std::clamp(aPosition, 0, kFileSizeStepCount - 1))];
}

void BeginScan(TScanItemInfo& aItem, std::shared_ptr<TScanner> aScanner)
{
    aItem.Status = TScanItemStatus::isScanInProgress;
    // Only a different scanner that is still walking is stopped. The same scanner passed again, or
    // one that has finished, is left as it is.
    if (aItem.Scanner && aItem.Scanner != aScanner && !aItem.Scanner->ScanDone())
        aItem.Scanner->Stop();
    // Dropping our reference is safe while the old walk still runs: its thread holds its own.
    aItem.Scanner = std::move(aScanner);
}

void CancelScan(TScanItemInfo& aItem)
{
    if (aItem.Scanner)
        aItem.Scanner->Stop();
    aItem.Status = TScanItemStatus::isReadyForScan;
}

TTickResult TickEntry(TScanItemInfo& aItem)
{
    // Checked before the status. An entry cancelled after its scanner finished still becomes
    // isScanDone, and an entry that is already done reports trScanFinished only once.
    if (aItem.Scanner && aItem.Scanner->ScanDone() && aItem.Status != TScanItemStatus::isScanDone) {
        aItem.Status = TScanItemStatus::isScanDone;
        return TTickResult::trScanFinished;
    }
    // Ready or done entries with no new finish report nothing.
    if (aItem.Status != TScanItemStatus::isScanInProgress)
        return TTickResult::trNothing;
    // A scan that failed never becomes done: without this the entry would stay busy for good.
    if (aItem.Scanner && aItem.Scanner->Failed()) {
        aItem.Status = TScanItemStatus::isReadyForScan;
        return TTickResult::trScanFailed;
    }
    // Still in progress with no failure: the caller moves the busy bar.
    return TTickResult::trBusyMoved;
}

std::optional<TDriveToFind> UsedSpaceToFind(const TScanItemInfo& aItem, std::int64_t /*aFileSizeLimit*/)
{
    // A folder entry has no DriveInfo, so there is nothing to measure a share against.
    if (!aItem.DriveInfo)
        return std::nullopt;
    // A negative inode count is taken as 0. The space comes from DriveUsedSpace, which is also
    // never below 0.
    const TDriveToFind drive{DriveUsedSpace(*aItem.DriveInfo), std::max<std::int64_t>(aItem.DriveInfo->UsedInodes, 0)};
    // Only a drive with neither space nor inodes in use gives nothing.
    if (drive.FUsedSpace <= 0 && drive.FUsedInodes <= 0)
        return std::nullopt;
    return drive;
}

TScanningTexts ScanningTexts(const TScanProgress& aProgress, std::optional<TDriveToFind> aDrive, double aElapsed,
                             TTimeLeftEstimate& aEstimate)
{
    // The found-so-far text is always filled. Without a drive or a share, BarText stays empty and
    // the estimate is not fed.
    TScanningTexts texts{FoundSoFarText(aProgress), {}};
    const std::optional<double> share = aDrive ? FoundShare(aProgress, *aDrive) : std::nullopt;
    if (!share)
        return texts;
    // The estimate is fed only when a share was measured, so every sample it holds has a real
    // share.
    aEstimate.Update(aElapsed, *share);
    if (const std::optional<int> percent = aEstimate.SharePercent())
        texts.Detail += ", " + UsedShareText(*percent);
    if (const std::optional<std::int64_t> left = aEstimate.SecondsLeft())
        texts.BarText = TimeLeftText(*left);
    return texts;
}

bool CanShowResults(const TScanItemInfo& aItem)
{
    // The done status alone is not enough: without a scanner there are no results to show.
    return aItem.Status == TScanItemStatus::isScanDone && aItem.Scanner != nullptr;
}

bool CanRescan(const TScanItemInfo& aItem) { return aItem.Status == TScanItemStatus::isScanDone; }

bool CanRemove(const TScanItemInfo& aItem)
{
    // Entries with DriveInfo (drives) can never be removed; folders and saved scans can, except
    // while scanning.
    return !aItem.DriveInfo && aItem.Status != TScanItemStatus::isScanInProgress;
}

TEntryLook GetEntryLook(const TScanItemInfo& aItem)
{
    TEntryLook look;
    const bool scanning = aItem.Status == TScanItemStatus::isScanInProgress;
    look.ScanVisible = !scanning;
    look.CancelVisible = scanning;
    look.Busy = scanning;
    // Drives show their used-space bar even when idle; entries without DriveInfo show a bar only
    // while scanning.
    look.ProgressVisible = scanning || aItem.DriveInfo.has_value();
    if (scanning)
        look.ButtonCaption = "Cancel";
    else if (aItem.Status == TScanItemStatus::isScanDone)
        look.ButtonCaption = "View";
    else
        look.ButtonCaption = "Scan";
    return look;
}

float UsedSpaceRatio(std::int64_t aUsed, std::int64_t aAvailable)
{
    // A drive that reports nothing (or odd figures) must not divide by zero or draw a bar outside
    // its track.
    const double used = static_cast<double>(std::max<std::int64_t>(aUsed, 0));
    const double available = static_cast<double>(std::max<std::int64_t>(aAvailable, 0));
    // Used 30 and available 70 give 0.3. Used -5 and available 0 both clamp to 0 and give 0, with
    // no division.
    if (used + available <= 0)
        return 0.0f;
    return static_cast<float>(used / (used + available));
}

TBarMargins UsedSpaceBarMargins(float aRatio, float aTrackWidth)
{
    TBarMargins m;
    // Only the right margin is set. A ratio of 0.3 on a 200-unit track gives 200 - 60 = 140, so
    // the bar covers the left 60 units.
    m.Right = aTrackWidth - std::round(aRatio * aTrackWidth);
    return m;
}

TBarColours UsedSpaceColours(float aRatio)
{
    // The thresholds are strict: exactly 0.9 takes the middle colours and exactly 0.8 the last
    // ones.
    if (aRatio > 0.9f)
        return {0xFF8B0000, 0xFFFF0000, 0xFFFF0000};
    if (aRatio > 0.8f)
        return {0xFFFF8C00, 0xFFFFD700, 0xFFFF8C00};
    return {0xFF008000, 0xFF00FF00, 0xFF939393};
}
