// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/ScanGrowthText.h"

#include "common/HistoryTexts.h"
#include "common/Tr.h"
#include "scan/FormatSize.h"

// Builds the translated growth text from the earlier scan's day (SavedScanDayText): a zero Delta
// reads "no change since" that day, and any other Delta gives the signed size from
// FormatSignedSize followed by "since" and the day.
QString ScanGrowthText(const TScanGrowth& aGrowth)
{
    const QString since = SavedScanDayText(aGrowth.ThenTime);
    if (aGrowth.Delta == 0)
        return Tr("no change since %1").arg(since);
    return Tr("%1 since %2").arg(QString::fromStdString(FormatSignedSize(aGrowth.Delta)), since);
}
