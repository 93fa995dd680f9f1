// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/TypeTotals.h"

#include "platform/MathUtil.h"

#include <algorithm>
#include <array>

namespace {

// Divides only when the total is above zero, so a table fed nothing, or only zero-byte files,
// gives shares of 0 instead of dividing by zero; 250 of 1000 bytes gives 0.25.
double ShareOf(std::int64_t aBytes, std::int64_t aTotal)
{
    return aTotal > 0 ? static_cast<double>(aBytes) / static_cast<double>(aTotal) : 0.0;
}

} // namespace

void TTypeTotals::Add(std::string_view aExtension, std::int64_t aBytes)
{
    // A negative size adds no bytes, but the file is still counted in its row.
    const std::int64_t bytes = std::max<std::int64_t>(aBytes, 0);
    // The transparent THash and std::equal_to<> let a string_view be looked up directly; a
    // std::string is built only for an extension not met before.
    auto found = FTotals.find(aExtension);
    if (found == FTotals.end())
        found = FTotals.emplace(std::string(aExtension), TTotal{}).first;
    ++found->second.Files;
    found->second.Bytes = SaturatedAdd(found->second.Bytes, bytes);
    FTotalBytes = SaturatedAdd(FTotalBytes, bytes);
}

void TTypeTotals::Remove(std::string_view aExtension, std::int64_t aBytes)
{
    const auto found = FTotals.find(aExtension);
    if (found == FTotals.end())
        return;
    // Never takes more than the row holds: a row of 100 bytes asked to remove 150 loses 100, and
    // FTotalBytes falls by the same 100, so the two stay in step.
    const std::int64_t bytes = std::clamp<std::int64_t>(aBytes, 0, found->second.Bytes);
    found->second.Bytes -= bytes;
    FTotalBytes -= bytes;
    // The row is erased when its last file goes, so Rows no longer lists that extension; an
    // extension never added is ignored.
    if (--found->second.Files == 0)
        FTotals.erase(found);
}

std::vector<TTypeRow> TTypeTotals::Rows() const
{
    std::vector<TTypeRow> rows;
    rows.reserve(FTotals.size());
    for (const auto& [extension, total] : FTotals)
        rows.push_back({extension, total.Files, total.Bytes, ShareOf(total.Bytes, FTotalBytes)});
    std::sort(rows.begin(), rows.end(), [](const TTypeRow& a, const TTypeRow& b) {
        // Ties go by byte order of the extension, so "" (files without one) comes first among rows
        // of equal bytes.
        return a.Bytes != b.Bytes ? a.Bytes > b.Bytes : a.Extension < b.Extension;
    });
    return rows;
}

std::vector<TCategoryRow> TTypeTotals::CategoryRows() const
{
    // The array index is the category's value, so the rows start in TFileCategory order.
    std::array<TCategoryRow, kFileCategoryCount> byCategory{};
    for (std::size_t i = 0; i < kFileCategoryCount; ++i)
        byCategory[i].Category = static_cast<TFileCategory>(i);
    // Once per extension, not per file: the table is asked a few hundred times at most.
    for (const auto& [extension, total] : FTotals) {
        TCategoryRow& row = byCategory[static_cast<std::size_t>(CategoryOf(extension))];
        row.Files += total.Files;
        row.Bytes = SaturatedAdd(row.Bytes, total.Bytes);
    }
    std::vector<TCategoryRow> rows;
    for (TCategoryRow& row : byCategory) {
        if (row.Files == 0)
            continue;
        row.Share = ShareOf(row.Bytes, FTotalBytes);
        rows.push_back(row);
    }
    // Rows were pushed in TFileCategory order, and the stable sort keeps that order for equal
    // bytes.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TCategoryRow& a, const TCategoryRow& b) { return a.Bytes > b.Bytes; });
    return rows;
}
