// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/AgeTotals.h"

#include "engine/files/LocalMonths.h"

#include "platform/MathUtil.h"

#include <algorithm>

namespace {

// Files are sorted into months by comparing seconds from January 1970 on; earlier times (rare,
// and mostly one broken time shared by many files) are converted one by one.
constexpr int kFirstTableMonth = 1970 * 12;

} // namespace

// Months count from year 0 as year * 12 + month - 1, so March 2024 is 24290. The table starts at
// January 1970 (23640), or at now's month if the clock is earlier.
TAgeTotals::TAgeTotals(std::int64_t aNow)
    : FCurrentMonth(LocalMonthOf(aNow)),
      FFirstMonth(std::min(kFirstTableMonth, FCurrentMonth))
{
    // One start per month: for March 2024 that is 24290 - 23640 + 1 = 651 entries, and FByMonth
    // gets as many.
    FStarts.reserve(static_cast<std::size_t>(FCurrentMonth - FFirstMonth) + 1);
    for (int month = FFirstMonth; month <= FCurrentMonth; ++month)
        FStarts.push_back(LocalMonthStart(month));
    FByMonth.resize(FStarts.size());
}

void TAgeTotals::AddTo(TTotal& aTotal, std::int64_t aBytes)
{
    // Negative sizes count as 0 bytes, but the file is still counted.
    aTotal.Bytes = SaturatedAdd(aTotal.Bytes, std::max<std::int64_t>(aBytes, 0));
    ++aTotal.Files;
}

int TAgeTotals::MonthOf(std::int64_t aModified)
{
    if (aModified >= FStarts.front()) {
        // The last month whose start is not after aModified (the current one for later times).
        const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), aModified);
        // A time equal to FStarts[5] makes upper_bound point at index 6, giving FFirstMonth + 5;
        // any time past the last start gives the current month.
        return FFirstMonth + static_cast<int>(after - FStarts.begin() - 1);
    }
    // A one-entry cache: many files that share one early time cost a single conversion. A value of
    // -1 means nothing is cached yet.
    if (FLastEarlyMonth < 0 || aModified != FLastEarlyTime) {
        FLastEarlyTime = aModified;
        // Capped below FFirstMonth, so an early time always lands in FEarlier and never in the
        // table.
        FLastEarlyMonth = std::min(LocalMonthOf(aModified), FFirstMonth - 1);
    }
    return FLastEarlyMonth;
}

void TAgeTotals::Add(std::int64_t aModified, std::int64_t aBytes)
{
    const int month = MonthOf(aModified);
    AddTo(month >= FFirstMonth ? FByMonth[static_cast<std::size_t>(month - FFirstMonth)] : FEarlier[month], aBytes);
}

void TAgeTotals::Remove(std::int64_t aModified, std::int64_t aBytes)
{
    const int month = MonthOf(aModified);
    const auto early = FEarlier.find(month);
    TTotal* total = month >= FFirstMonth ? &FByMonth[static_cast<std::size_t>(month - FFirstMonth)]
        : early != FEarlier.end()        ? &early->second
                                         : nullptr;
    // Removing from a month that was never added to, or is already empty, does nothing, so the
    // count cannot wrap.
    if (!total || total->Files == 0)
        return;
    // Bytes stay non-negative: removing 150 from a total of 100 leaves 0.
    total->Bytes -= std::clamp<std::int64_t>(aBytes, 0, total->Bytes);
    // Early months that become empty are dropped, so Months does not list them.
    if (--total->Files == 0 && early != FEarlier.end())
        FEarlier.erase(early);
}

TAgeTotals::TTotal TAgeTotals::TotalOf(int aMonth) const
{
    if (aMonth >= FFirstMonth)
        return FByMonth[static_cast<std::size_t>(aMonth - FFirstMonth)];
    const auto found = FEarlier.find(aMonth);
    return found == FEarlier.end() ? TTotal{} : found->second;
}

std::vector<TAgeRow> TAgeTotals::Rows() const
{
    std::vector<TAgeRow> rows;
    const int firstShownMonth = FCurrentMonth - 11;
    for (int month = FCurrentMonth; month >= firstShownMonth; --month) {
        const TTotal total = TotalOf(month);
        rows.push_back({YearOfMonth(month), MonthOfYear(month), total.Bytes, total.Files});
    }
    // Months is newest first, so an earlier year's months come together. A year row starts when
    // the last row is a month row or belongs to another year.
    for (const TAgeRow& month : Months()) {
        const int number = month.Year * 12 + month.Month - 1;
        if (number >= firstShownMonth)
            continue;
        if (rows.back().Month != 0 || rows.back().Year != month.Year)
            rows.push_back({month.Year, 0, 0, 0});
        rows.back().Bytes = SaturatedAdd(rows.back().Bytes, month.Bytes);
        rows.back().Files += month.Files;
    }
    return rows;
}

std::vector<TAgeRow> TAgeTotals::Months() const
{
    std::vector<TAgeRow> months;
    for (int month = FCurrentMonth; month >= FFirstMonth; --month) {
        const TTotal& total = FByMonth[static_cast<std::size_t>(month - FFirstMonth)];
        if (total.Files > 0)
            months.push_back({YearOfMonth(month), MonthOfYear(month), total.Bytes, total.Files});
    }
    for (auto it = FEarlier.rbegin(); it != FEarlier.rend(); ++it)
        months.push_back({YearOfMonth(it->first), MonthOfYear(it->first), it->second.Bytes, it->second.Files});
    return months;
}
