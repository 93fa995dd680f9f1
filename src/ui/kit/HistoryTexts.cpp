// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/HistoryTexts.h"

#include "engine/core/TranslationSupport.h"
#include "engine/history/ScanComparison.h"
#include "engine/scan/FormatSize.h"
#include "ui/kit/Tr.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Built anew on each call from the current language, so a language change shows in the next text
// made.
QLocale LanguageLocale() { return QLocale(QString::fromStdString(LanguageController().CurrentLanguage())); }

// The stored moment is UTC; the local time zone decides its date, so near midnight the shown day
// can differ from the UTC one.
QDateTime LocalMoment(std::int64_t aUtcSeconds) { return QDateTime::fromSecsSinceEpoch(aUtcSeconds).toLocalTime(); }

} // namespace

QString SavedScanMomentText(std::int64_t aUtcSeconds)
{
    // The patterns are the language file's, so that a language writes dates its own way.
    return LanguageLocale().toString(LocalMoment(aUtcSeconds), Tr("d MMM yyyy, HH:mm"));
}

QString SavedScanDayText(std::int64_t aUtcSeconds)
{
    const QDateTime moment = LocalMoment(aUtcSeconds);
    const QDate today = QDate::currentDate();
    // The local date is compared with today's: a scan made today shows only its time, one from
    // earlier this year its day and month, an older one also its year.
    if (moment.date() == today)
        return LanguageLocale().toString(moment, Tr("HH:mm"));
    return LanguageLocale().toString(moment, moment.date().year() == today.year() ? Tr("d MMM") : Tr("d MMM yyyy"));
}

QString FileDayText(std::int64_t aUtcSeconds)
{
    return LanguageLocale().toString(LocalMoment(aUtcSeconds).date(), Tr("d MMM yyyy"));
}

QString ChangeText(const TFolderChange& aChange)
{
    // New and gone are tested before Changed, so such folders show a word rather than a size; an
    // unchanged folder gets an empty text.
    if (aChange.IsNew())
        return Tr("new");
    if (aChange.IsGone())
        return Tr("gone");
    if (!aChange.Changed())
        return {};
    return QString::fromStdString(FormatSignedSize(aChange.Delta()));
}
