// SPDX-License-Identifier: GPL-3.0-or-later
// The words a finished drives-list entry adds about its growth since the scan kept before it:
// "+3.4 GB since 2 Dec", "\u2212300 MB since 2 Dec 2023", "no change since 2 Dec".
#pragma once

#include "drives/ScanKeeping.h"

#include <QString>

#include <cstdint>

// The day and short month of aUtcSeconds in the user's time zone ("2 Dec"), the month in the
// current language; with the year when that is not the year of aNowUtcSeconds.
QString ShortDateText(std::int64_t aUtcSeconds, std::int64_t aNowUtcSeconds);
// The whole text, translated, the change as FormatSizeChange writes it.
QString ScanGrowthText(const TScanGrowth& aGrowth, std::int64_t aNowUtcSeconds);
