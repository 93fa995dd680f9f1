// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/ScanKeeping.h"

#include "engine/core/AppLog.h"
#include "engine/history/ScanComparison.h"

#include <exception>
#include <stdexcept>

namespace {

// Runs aKeep on a finished aScan: any failure, or an exception, becomes the kept scan's
// SaveError, which is logged.
template <typename TKeep>
TKeptScan KeepLogged(const TScanner& aScan, const TKeep& aKeep) noexcept
{
    TKeptScan kept;
    try {
        if (!aScan.ScanDone())
            throw std::logic_error("the scan is not finished");
        aKeep(kept);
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

} // namespace

TKeptScan KeepOpenedScan(TScanHistory& aHistory, const TScanner& aScan, bool aRulesKnown) noexcept
{
    if (!aRulesKnown)
        return {};
    return KeepLogged(aScan, [&](TKeptScan& aKept) {
        const std::string& key = aScan.StartKey();
        bool there = false;
        for (const TSavedScanInfo& then : aHistory.List(key)) { // newest first
            if (then.SizeLimit != aScan.FileSizeLimit() || then.Rules != aScan.RulesFingerprint())
                continue;
            there = there || then.Time == aScan.StartedAt();
            if (then.Time < aScan.StartedAt() && !aKept.Growth)
                aKept.Growth = TScanGrowth{TFolderChange{aScan.FolderSize(key), then.Total}.Delta(), then.Time};
        }
        if (!there && !aHistory.Save(aScan, aScan.StartedAt(), aKept.SaveError) && aKept.SaveError.empty())
            aKept.SaveError = "unknown error";
    });
}

TKeptScan KeepFinishedScan(TScanHistory& aHistory, const TScanner& aScan, std::int64_t aTime, bool aKeep) noexcept
{
    return KeepLogged(aScan, [&](TKeptScan& aKept) {
        const std::string& key = aScan.StartKey();
        // Before saving: the latest kept scan is then the one before this.
        if (const std::optional<TSavedScanInfo> then =
                aHistory.Latest(key, aScan.FileSizeLimit(), nullptr, aScan.RulesFingerprint()))
            aKept.Growth = TScanGrowth{TFolderChange{aScan.FolderSize(key), then->Total}.Delta(), then->Time};
        if (aKeep && !aHistory.Save(aScan, aTime, aKept.SaveError) && aKept.SaveError.empty())
            aKept.SaveError = "unknown error";
    });
}
