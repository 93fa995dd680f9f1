// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/ScanGrowthText.h"

#include "engine/app/AppSettings.h"
#include "engine/scan/FormatSize.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/Tr.h"

QString ScanGrowthText(const TScanGrowth& aGrowth)
{
    const QString since = SavedScanDayText(aGrowth.ThenTime);
    QString text = aGrowth.Delta == 0
        ? Tr("no change since %1").arg(since)
        : Tr("%1 since %2").arg(QString::fromStdString(FormatSignedSize(aGrowth.Delta)), since);
    // Saved scans keep lengths alone; where the results show space on the drive, the growth says
    // that it is not.
    if (AppSettings().SizeOnDisk())
        text += QStringLiteral(" (") + Tr("by length") + QLatin1Char(')');
    return text;
}
