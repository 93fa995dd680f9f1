// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/ScanKeeping.h"

#include "common/AppLog.h"
#include "history/ScanComparison.h"

#include <exception>
#include <stdexcept>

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
    if (!kept.SaveError.empty()) {
        try {
            LogFailure("The scan of " + aScan.StartKey() + " was not kept in the scan history: " + kept.SaveError);
        } catch (...) {} // no memory for the entry: the scan is still shown
    }
    return kept;
}
