// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/ScanGrowthText.h"

#include "common/Tr.h"
#include "common/TranslationSupport.h"

#include <QDateTime>
#include <QLocale>

QString ShortDateText(std::int64_t aUtcSeconds, std::int64_t aNowUtcSeconds)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(aUtcSeconds).date();
    const QDate today = QDateTime::fromSecsSinceEpoch(aNowUtcSeconds).date();
    return QLocale(QString::fromStdString(LanguageController().CurrentLanguage()))
        .toString(date, date.year() == today.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
}

QString ScanGrowthText(const TScanGrowth& aGrowth, std::int64_t aNowUtcSeconds)
{
    const QString since = ShortDateText(aGrowth.ThenTime, aNowUtcSeconds);
    if (aGrowth.Delta == 0)
        return Tr("no change since %1").arg(since);
    return Tr("%1 since %2").arg(QString::fromStdString(FormatSizeChange(aGrowth.Delta)), since);
}
