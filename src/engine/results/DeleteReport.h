// SPDX-License-Identifier: GPL-3.0-or-later
// What a deletion run tells: the reason of each failure, the one line that sums up how a run
// ended, and the run's entries in the day's log (what was asked, the counts, the outcome and every
// kept failure). The texts for the user are translated, so those calls belong to the user-interface
// thread; the log's texts are English and may be written from the worker.
#pragma once

#include "engine/results/DeleteRecords.h"

#include <string>
#include <vector>

// Why one thing was left where it is, with the system's own text where there is one. Translated
// for the user (aTranslate), English for the log.
std::string DescribeDeleteFailure(const TDeleteFailure& aFailure, bool aTranslate);

// The headline of a finished run: "Operation completed", "Completed with errors: N", "Stopped", or
// why it ended early. Translated.
std::string DeleteOutcomeText(TDeleteEnd aEnd, const TDeleteCounters& aCounters);

// One line per kept failure ("path: reason", translated), and a last line saying how many more
// were not kept when there were more.
std::string DeleteFailureDetails(const std::vector<TDeleteFailure>& aFailures, std::int64_t aDropped);

void LogDeleteRequest(const std::vector<TDeleteItem>& aItems, TDeleteMode aMode);
// A finished run: how it ended, its counts and its kept failures (aDropped more not kept).
void LogDeleteResult(TDeleteMode aMode, TDeleteEnd aEnd, const TDeleteCounters& aCounters,
                     const std::vector<TDeleteFailure>& aFailures, std::int64_t aDropped);
// A run that could not be started at all.
void LogDeleteNotStarted(const std::string& aReason);
