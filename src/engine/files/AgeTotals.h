// SPDX-License-Identifier: GPL-3.0-or-later
// How old the files are: bytes and files of regular files by the local month of their last
// change. Made for one moment "now"; fed one file at a time, many times a second, without asking
// the system about each file.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct TAgeRow {
    int Year = 0;
    int Month = 0; // 1 to 12; 0 in a row that stands for a whole year
    std::int64_t Bytes = 0;
    std::uint64_t Files = 0;
};

class TAgeTotals {
public:
    // aNow: seconds since 1970 UTC. Months follow the local calendar of the system's time zone.
    explicit TAgeTotals(std::int64_t aNow);

    // One file changed last at aModified (seconds since 1970 UTC). A time after now's month
    // (a clock set wrong, a file from elsewhere) counts in the current month.
    void Add(std::int64_t aModified, std::int64_t aBytes);
    // Takes back one file that was added (a file set aside after the totals were made).
    void Remove(std::int64_t aModified, std::int64_t aBytes);

    // The current month and the eleven before it, one row each, empty ones included, newest first;
    // then one row per earlier year that has files (only its months before those twelve), newest
    // first.
    std::vector<TAgeRow> Rows() const;
    // Every month that has files, newest first.
    std::vector<TAgeRow> Months() const;

private:
    struct TTotal {
        std::int64_t Bytes = 0;
        std::uint64_t Files = 0;
    };
    TTotal TotalOf(int aMonth) const;
    // The month aModified falls in (months since year 0), as Add counts it.
    int MonthOf(std::int64_t aModified);
    static void AddTo(TTotal& aTotal, std::int64_t aBytes);

    int FCurrentMonth = 0;
    int FFirstMonth = 0;               // the first month of FStarts
    std::vector<std::int64_t> FStarts; // when each month from FFirstMonth to FCurrentMonth begins
    std::vector<TTotal> FByMonth;      // beside FStarts
    std::map<int, TTotal> FEarlier;    // months before FFirstMonth, converted file by file
    std::int64_t FLastEarlyTime = 0;   // the last time converted so, and its month
    int FLastEarlyMonth = -1;
};
