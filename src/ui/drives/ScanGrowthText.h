// SPDX-License-Identifier: GPL-3.0-or-later
// The words a finished drives-list entry adds about its growth since the scan kept before it.
#pragma once

#include "engine/drives/ScanKeeping.h"

#include <QString>

// "+3.4 GB since 2 Dec", "\u2212300 MB since 2 Dec 2023", "no change since 2 Dec": translated, the
// change as FormatSignedSize writes it, the day as SavedScanDayText does (the year only when it is
// not this one, the time when it is today); "(by length)" after it while the results weigh files by
// the space they take on the drive.
QString ScanGrowthText(const TScanGrowth& aGrowth);
