// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/ScanKeeping.h"

#include "common/AppLog.h"
#include "history/ScanComparison.h"

#include <exception>
#include <stdexcept>

namespace {

// Writes to the log only when keeping failed. The function is noexcept, so an exception raised
// while building the message, such as from allocation, is dropped here instead of escaping.
void LogNotKept(const TScanner& aScan, const TKeptScan& aKept) noexcept
{
    if (aKept.SaveError.empty())
        return;
    try {
        LogFailure("The scan of " + aScan.StartKey() + " was not kept in the scan history: " + aKept.SaveError);
    } catch (...) {} // no memory for the entry: the scan is still shown
}

} // namespace

// Handles a scan that is shown again and may already be saved. Only saved scans with the same
// start key and file size limit count. A saved scan with the same start time means the scan is not
// saved a second time. Every failure, whether thrown or reported by Save, ends up as SaveError.
TKeptScan KeepOpenedScan(TScanHistory& aHistory, const TScanner& aScan) noexcept
{
    TKeptScan kept;
    try {
        const std::string& key = aScan.StartKey();
        if (!aScan.ScanDone())
            throw std::logic_error("the scan is not finished");
        bool there = false;
        for (const TSavedScanInfo& then : aHistory.List(key)) { // newest first
            if (then.SizeLimit != aScan.FileSizeLimit())
                continue;
            there = there || then.Time == aScan.StartedAt();
            // The !kept.Growth test keeps the first match, and the list is newest first, so the
            // growth is measured against the most recent scan started earlier.
            if (then.Time < aScan.StartedAt() && !kept.Growth)
                kept.Growth = TScanGrowth{TFolderChange{aScan.FolderSize(key), then.Total}.Delta(), then.Time};
        }
        // A Save that fails without giving a reason still leaves SaveError non-empty, so callers
        // can test SaveError alone.
        if (!there && !aHistory.Save(aScan, aScan.StartedAt(), kept.SaveError) && kept.SaveError.empty())
            kept.SaveError = "unknown error";
    } catch (const std::exception& e) {
        kept.SaveError = e.what();
    } catch (...) {
        kept.SaveError = "unknown error";
    }
    LogNotKept(aScan, kept);
    return kept;
}

// Always saves, under aTime. The growth is measured against Latest with the same size limit, and
// that lookup must run before Save or it would find this very scan.
TKeptScan KeepFinishedScan(TScanHistory& aHistory, const TScanner& aScan, std::int64_t aTime) noexcept
{
    TKeptScan kept;
    try {
        const std::string& key = aScan.StartKey();
        if (!aScan.ScanDone())
            throw std::logic_error("the scan is not finished");
        // Before saving: the latest kept scan is then the one before this.
        if (const std::optional<TSavedScanInfo> then = aHistory.Latest(key, aScan.FileSizeLimit()))
            kept.Growth = TScanGrowth{TFolderChange{aScan.FolderSize(key), then->Total}.Delta(), then->Time};
        if (!aHistory.Save(aScan, aTime, kept.SaveError) && kept.SaveError.empty())
            kept.SaveError = "unknown error";
    } catch (const std::exception& e) {
        kept.SaveError = e.what();
    } catch (...) {
        kept.SaveError = "unknown error";
    }
    LogNotKept(aScan, kept);
    return kept;
}
