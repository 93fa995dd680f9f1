// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileQueries.h"

#include "ScanPrinting.h"
#include "engine/files/FileCategory.h"
#include "engine/files/IndexQueries.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/FormatSize.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// The number of rows the --types table shows when no top count is given; the --ages table is not
// cut.
constexpr std::size_t kDefaultRows = 10;

// Every query weighs files the same way: by disk usage when asked, otherwise by length.
TWeigh WeighOf(const TOptions& aOptions) { return aOptions.FDiskUsage ? TWeigh::wDiskUsage : TWeigh::wLength; }

int Find(const TFileIndex& aIndex, const TOptions& aOptions)
{
    // The pattern should have been compiled while the options were checked; if it is missing,
    // status 2 is returned before anything is printed.
    const std::optional<TNameMatcher>& matcher = aOptions.FFindMatcher; // compiled when the options were checked
    if (!matcher) {
        std::fprintf(stderr, "quarvel-scan: --find: the pattern was not compiled\n");
        return 2;
    }
    const TFileFilter filter(aOptions.FFilter, TScanHistory::NowUtcSeconds());
    // Without a given top count, every match is printed.
    const std::size_t top = aOptions.FTopGiven ? aOptions.FTop : std::numeric_limits<std::size_t>::max();
    const char end = aOptions.FNull ? '\0' : '\n';
    // Each match prints as its size, a tab, the raw path bytes and the end character. The path
    // goes through fwrite rather than Printable, so it stays byte-exact, and with the null end a
    // path containing a newline cannot be misread.
    for (const TSizedPath& file : FindFiles(aIndex, 0, &*matcher, filter, top, WeighOf(aOptions))) {
        std::fprintf(stdout, "%lld\t", static_cast<long long>(file.Size));
        std::fwrite(file.Path.data(), 1, file.Path.size(), stdout);
        std::fputc(end, stdout);
    }
    return 0;
}

// Rows of (size, files, share, label) in columns, then the total.
struct TRow {
    std::int64_t Bytes = 0;
    std::uint64_t Files = 0;
    double Share = 0;
    std::string Label;
};

void PrintTable(const std::vector<TRow>& aRows, std::int64_t aTotalBytes, std::uint64_t aTotalFiles)
{
    std::vector<std::string> sizes;
    std::vector<std::string> counts;
    // The column widths start from the total's width so that the final line lines up as well. If
    // the widest row size is 6 characters and the total is 7, the size column is 7 wide and
    // right-aligned.
    std::size_t sizeWidth = FormatSize(aTotalBytes).size();
    std::size_t countWidth = FormatCount(aTotalFiles).size();
    for (const TRow& row : aRows) {
        sizes.push_back(FormatSize(row.Bytes));
        counts.push_back(FormatCount(row.Files));
        sizeWidth = std::max(sizeWidth, sizes.back().size());
        countWidth = std::max(countWidth, counts.back().size());
    }
    const int sizeColumn = static_cast<int>(sizeWidth);
    const int countColumn = static_cast<int>(countWidth);
    // Share is a fraction, printed times 100 with one decimal, so 0.1234 shows as " 12.3 %".
    for (std::size_t i = 0; i < aRows.size(); ++i)
        std::fprintf(stdout, "%*s  %*s files  %5.1f %%  %s\n", sizeColumn, sizes[i].c_str(), countColumn,
                     counts[i].c_str(), aRows[i].Share * 100, Printable(aRows[i].Label).c_str());
    std::fprintf(stdout, "%*s  %*s files  in all\n", sizeColumn, FormatSize(aTotalBytes).c_str(), countColumn,
                 FormatCount(aTotalFiles).c_str());
}

// A machine-readable row: bytes and file count as plain integers separated by tabs, then the raw
// label and the end character.
void PrintListRow(std::int64_t aBytes, std::uint64_t aFiles, const std::string& aLabel, char aEnd)
{
    std::fprintf(stdout, "%lld\t%llu\t", static_cast<long long>(aBytes), static_cast<unsigned long long>(aFiles));
    std::fwrite(aLabel.data(), 1, aLabel.size(), stdout);
    std::fputc(aEnd, stdout);
}

int Types(const TFileIndex& aIndex, const TOptions& aOptions)
{
    const TTypeTotals totals = TypesBelow(aIndex, 0, WeighOf(aOptions));
    std::vector<TRow> rows;
    if (aOptions.FCategories) {
        for (const TCategoryRow& row : totals.CategoryRows())
            rows.push_back({row.Bytes, row.Files, row.Share, std::string(CategoryKey(row.Category))});
    } else {
        for (const TTypeRow& row : totals.Rows())
            rows.push_back({row.Bytes, row.Files, row.Share, row.Extension});
    }
    // The file total is summed before any cut, so the "in all" line counts every row even when
    // only the top rows print.
    std::uint64_t files = 0;
    for (const TRow& row : rows)
        files += row.Files;
    // --list prints every row, uncut and with empty extensions left empty.
    if (aOptions.FList) {
        for (const TRow& row : rows)
            PrintListRow(row.Bytes, row.Files, row.Label, aOptions.FNull ? '\0' : '\n');
        return 0;
    }
    // Keeps the first rows, up to the given top count or 10.
    rows.resize(std::min(rows.size(), aOptions.FTopGiven ? aOptions.FTop : kDefaultRows));
    // The empty-extension label is used only for the table.
    for (TRow& row : rows)
        if (row.Label.empty())
            row.Label = "(no extension)";
    PrintTable(rows, totals.TotalBytes(), files);
    return 0;
}

std::string MonthText(const TAgeRow& aRow)
{
    char text[16];
    // Month 0 marks a row that covers a whole year, printed as the four-digit year alone; other
    // rows print as year-month with a two-digit month.
    if (aRow.Month == 0)
        std::snprintf(text, sizeof text, "%04d", aRow.Year);
    else
        std::snprintf(text, sizeof text, "%04d-%02d", aRow.Year, aRow.Month);
    return text;
}

int Ages(const TFileIndex& aIndex, const TOptions& aOptions)
{
    const TAgeTotals totals = AgesBelow(aIndex, 0, TScanHistory::NowUtcSeconds(), WeighOf(aOptions));
    // List output reads Months(), while the table reads Rows().
    if (aOptions.FList) {
        for (const TAgeRow& row : totals.Months())
            PrintListRow(row.Bytes, row.Files, MonthText(row), aOptions.FNull ? '\0' : '\n');
        return 0;
    }
    // Unlike --types, the totals and shares here are computed from the rows themselves. When every
    // row has zero bytes, each share is 0 instead of dividing by zero.
    std::int64_t bytes = 0;
    std::uint64_t files = 0;
    const std::vector<TAgeRow> ages = totals.Rows();
    for (const TAgeRow& row : ages) {
        bytes += row.Bytes;
        files += row.Files;
    }
    std::vector<TRow> rows;
    rows.reserve(ages.size());
    for (const TAgeRow& row : ages)
        rows.push_back({row.Bytes, row.Files, bytes > 0 ? static_cast<double>(row.Bytes) / bytes : 0, MonthText(row)});
    PrintTable(rows, bytes, files);
    return 0;
}

} // namespace

int RunFileQuery(const TScanner& aScanner, const TOptions& aOptions)
{
    const std::shared_ptr<const TFileIndex>& index = aScanner.Files();
    if (!index)
        return 0; // a start that is a link: nothing below it
    // Exactly one query runs: --find first, then --types, and --ages when neither is set.
    if (aOptions.FFind)
        return Find(*index, aOptions);
    if (aOptions.FTypes)
        return Types(*index, aOptions);
    return Ages(*index, aOptions);
}
