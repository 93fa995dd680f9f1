// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the scan history, in the program's language: when a saved scan was made, and what
// a folder did since; and the day a file last changed.
#pragma once

#include <QString>

#include <cstdint>

struct TFolderChange;

// A saved scan's moment for a choice of scans: "2 Dec 2026, 14:05" as the language writes it.
QString SavedScanMomentText(std::int64_t aUtcSeconds);
// The day alone, short: "2 Dec", with the year when it is not this year's; today's moment as its
// time, "14:05", so that the scans of one day are told apart.
QString SavedScanDayText(std::int64_t aUtcSeconds);
// The day a file last changed: "2 Dec 2026" as the language writes it.
QString FileDayText(std::int64_t aUtcSeconds);
// A folder's change in a row: "+1.2 GB", "−300 MB", "new", "gone"; empty when unchanged.
QString ChangeText(const TFolderChange& aChange);
