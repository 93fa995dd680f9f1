// SPDX-License-Identifier: GPL-3.0-or-later
// Months of the local calendar (the system's time zone) as plain numbers, and the moments they
// begin, found from a few conversions by the system so that many times can then be sorted into
// months by comparing seconds. A month number is year * 12 + month - 1 (January 2024: 24288).
#pragma once

#include <cstdint>

// The local month that aUnixSeconds (seconds since 1970 UTC) falls in; the UTC month where the
// system cannot convert it.
int LocalMonthOf(std::int64_t aUnixSeconds);

// The first second whose local month is aMonth or a later one: exact across daylight-saving
// changes, also where a month begins in a skipped hour. The local calendar is taken to run
// forwards (a clock put back over the start of a month would make its first hour count twice).
std::int64_t LocalMonthStart(int aMonth);

int YearOfMonth(int aMonth);
// 1 to 12.
int MonthOfYear(int aMonth);
