// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/LocalMonths.h"

#include "platform/LogFile.h"

#include <chrono>
#include <ctime>

namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 86400;

// Seconds since 1970 of the given day's 00:00 UTC.
std::int64_t UtcMidnight(int aYear, int aMonth, int aDay)
{
    const sys_days date = year{aYear} / month{static_cast<unsigned>(aMonth)} / day{static_cast<unsigned>(aDay)};
    return static_cast<std::int64_t>(date.time_since_epoch().count()) * kDay;
}

// The local calendar time of aUnixSeconds, or false where the system cannot convert it.
bool LocalTime(std::int64_t aUnixSeconds, std::tm& aTime)
{
    aTime = LocalCalendarTime(static_cast<std::time_t>(aUnixSeconds));
    return aTime.tm_mday != 0; // a converted time has a day of the month, 1 to 31
}

// How far local time is ahead of UTC at aUnixSeconds (0 where the system cannot say).
std::int64_t LocalOffset(std::int64_t aUnixSeconds)
{
    std::tm local{};
    if (!LocalTime(aUnixSeconds, local))
        return 0;
    const std::int64_t asUtc = UtcMidnight(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return asUtc - aUnixSeconds;
}

int FloorDiv(std::int64_t aValue, std::int64_t aBy)
{
    return static_cast<int>(aValue / aBy - (aValue % aBy < 0 ? 1 : 0));
}

} // namespace

int LocalMonthOf(std::int64_t aUnixSeconds)
{
    std::tm local{};
    if (LocalTime(aUnixSeconds, local))
        return (local.tm_year + 1900) * 12 + local.tm_mon;
    const year_month_day utc{sys_days{days{FloorDiv(aUnixSeconds, kDay)}}};
    return static_cast<int>(utc.year()) * 12 + static_cast<int>(static_cast<unsigned>(utc.month())) - 1;
}

std::int64_t LocalMonthStart(int aMonth)
{
    const std::int64_t midnight = UtcMidnight(YearOfMonth(aMonth), MonthOfYear(aMonth), 1);
    // Local midnight of the 1st, with the offset that holds there (asked twice, in case the first
    // guess lies on the other side of a change).
    std::int64_t guess = midnight - LocalOffset(midnight);
    guess = midnight - LocalOffset(guess);
    if (LocalMonthOf(guess) >= aMonth && LocalMonthOf(guess - 1) < aMonth)
        return guess;
    // Midnight was skipped, or the offsets disagree: search the days around it. Offsets stay
    // within a day, so two days before midnight UTC lie in the month before and two days after
    // in the month itself.
    std::int64_t before = midnight - 2 * kDay;
    std::int64_t inside = midnight + 2 * kDay;
    while (inside - before > 1) {
        const std::int64_t middle = before + (inside - before) / 2;
        (LocalMonthOf(middle) >= aMonth ? inside : before) = middle;
    }
    return inside;
}

int YearOfMonth(int aMonth) { return FloorDiv(aMonth, 12); }

int MonthOfYear(int aMonth) { return aMonth - YearOfMonth(aMonth) * 12 + 1; }
