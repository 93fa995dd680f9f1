// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/ScanGrowthText.h"

#include "engine/scan/FormatSize.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/Tr.h"

QString ScanGrowthText(const TScanGrowth& aGrowth)
{
    const QString since = SavedScanDayText(aGrowth.ThenTime);
    if (aGrowth.Delta == 0)
        return Tr("no change since %1").arg(since);
    return Tr("%1 since %2").arg(QString::fromStdString(FormatSignedSize(aGrowth.Delta)), since);
}
