// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to a scan the drives screen saw finish: it is kept in the scan history, and it is
// measured against the scan of the same folder and size limit that was kept before it ("what grew
// since last time"). Engine side, run on a worker thread; the screen shows the result.
#pragma once

#include "engine/history/ScanHistory.h"
#include "engine/scan/Scanner.h"

#include <cstdint>
#include <optional>
#include <string>

// A finished scan against the one kept before it.
struct TScanGrowth {
    std::int64_t Delta = 0;    // the scanned folder's total now less then (nothing counted: 0), saturated
    std::int64_t ThenTime = 0; // when the earlier scan was kept, seconds since 1970-01-01 00:00 UTC
    bool operator==(const TScanGrowth&) const = default;
};

struct TKeptScan {
    std::optional<TScanGrowth> Growth; // nothing when no earlier scan of the folder and limit was kept
    std::string SaveError;             // why the scan could not be kept; empty when it was or history is off
};

// Looks up the latest kept scan of aScan's folder and size limit (its info only, not its folders),
// then keeps aScan, stamped aTime, when aKeep (whether the history was switched on when the scan
// finished: a switch turned on while this runs keeps nothing of a scan that ended before) and
// aHistory is switched on. A failed save is written to the log; damaged history files are logged
// by the store as it passes over them. aScan must be finished. Any thread; never throws.
TKeptScan KeepFinishedScan(TScanHistory& aHistory, const TScanner& aScan, std::int64_t aTime,
                           bool aKeep = true) noexcept;

// The same for a saved scan that was opened (aScan stamped with the moment it was made, its
// StartedAt): measured against the latest kept scan of its folder, size limit and scan rules made
// before it, and kept unless a scan of that folder, limit, rules and moment is there already (the
// file was opened before). aHistory: the store of the saved scans of the machine it was made on
// (ScanHistoryOf, engine/history/AppHistory.h), never that of this machine's own scans, so that a
// saved scan is never what a scan made here is measured against. A scan whose file does not say
// its rules (aRulesKnown false) is measured against nothing and not kept: no other scan can be
// told to have been made under the same rules.
TKeptScan KeepOpenedScan(TScanHistory& aHistory, const TScanner& aScan, bool aRulesKnown = true) noexcept;
