// SPDX-License-Identifier: GPL-3.0-or-later
// An export to import may be cut short, damaged or hostile: read it handed over in pieces of
// every size; whatever reads must be a tree whose folders sum up to the root's total.
#include "exchange/NcduReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    if (aSize == 0)
        return 0;
    const std::size_t piece = 1 + aData[0] % 17; // refills in the middle of every token
    const char* bytes = reinterpret_cast<const char*>(aData + 1);
    std::size_t left = aSize - 1;
    TImportLimits limits;
    limits.MaxDepth = 200;
    limits.MaxString = 300;
    std::string error;
    const auto scan = ReadNcduExport(
        [&](char* aBuffer, std::size_t aWant, std::string&) -> std::ptrdiff_t {
            const std::size_t take = std::min({aWant, piece, left});
            std::copy_n(bytes, take, aBuffer);
            bytes += take;
            left -= take;
            return static_cast<std::ptrdiff_t>(take);
        },
        0, error, limits);
    if (!scan) {
        if (error.empty())
            std::abort(); // a failure always says where and why
        return 0;
    }
    const std::int64_t total = scan->Folders.FolderSize(scan->RootPath).value_or(0);
    std::int64_t sumOfTop = 0;
    for (const auto& [name, size] : scan->Folders.SubFolders(scan->RootPath))
        sumOfTop += size > total ? (std::abort(), 0) : size;
    if (sumOfTop > total && total != INT64_MAX)
        std::abort();
    scan->Folders.VisitFolders([&](std::string_view, std::int64_t aTotal) {
        if (aTotal <= 0 || aTotal > total)
            std::abort();
    });
    return 0;
}
