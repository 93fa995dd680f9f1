// SPDX-License-Identifier: GPL-3.0-or-later
// An export to import may be cut short, damaged or hostile: read it handed over in pieces of
// every size, half of the time with a bound on memory; whatever reads must be a tree whose folders
// sum up to the root's total, and what the reading asked for and kept must stay within a constant
// times the input (and within the bound).
#include "engine/exchange/NcduReader.h"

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
    const std::size_t input = aSize - 1;
    std::size_t left = input;
    std::size_t reads = 0;
    TImportLimits limits;
    limits.MaxDepth = 200;
    limits.MaxString = 300;
    limits.MaxName = 100;
    limits.MaxPath = 2000;
    limits.LargestFiles = 20;
    limits.MaxLargestFilesBytes = 16 * input;
    if (aData[0] & 0x80)
        limits.MaxMemory = 8 * input + 4096;
    std::string error;
    const auto scan = ReadNcduExport(
        [&](char* aBuffer, std::size_t aWant, std::string&) -> std::ptrdiff_t {
            const std::size_t take = std::min({aWant, piece, left});
            std::copy_n(bytes, take, aBuffer);
            bytes += take;
            left -= take;
            ++reads;
            return static_cast<std::ptrdiff_t>(take);
        },
        0, error, limits);
    // One read per piece, and a few more at the end: no reading in circles.
    if (reads > input + 8)
        std::abort();
    if (!scan) {
        if (error.empty())
            std::abort(); // a failure always says where and why
        return 0;
    }
    // Some 300 bytes for each of the open folders' 14 (",[{"name":"a"}"), less for any other.
    if (scan->PeakBytes > 32 * input + 65536 || (limits.MaxMemory && scan->PeakBytes > *limits.MaxMemory))
        std::abort();
    // What is kept grows with the input: every folder kept costs at least ',[{"name":"x"}' (13
    // bytes) and its name is in the input; the biggest files' paths stay within their limit.
    const TFolderTree& folders = scan->Folders;
    std::size_t nameBytes = 0;
    for (std::size_t i = 0; i < folders.EntryCount(); ++i)
        nameBytes += folders.Entry(i).Name.size();
    if (folders.EntryCount() * 13 > input + 13 || nameBytes > input)
        std::abort();
    std::size_t pathBytes = 0;
    for (std::size_t i = 0; i < scan->LargestFiles.size(); ++i) {
        const TLargeFile& file = scan->LargestFiles[i];
        pathBytes += file.Path.size();
        if (file.Size <= 0 || !file.Path.starts_with(scan->RootPath) ||
            (i > 0 && file.Size > scan->LargestFiles[i - 1].Size))
            std::abort();
    }
    if (scan->LargestFiles.size() > limits.LargestFiles || pathBytes > limits.MaxLargestFilesBytes)
        std::abort();

    const std::int64_t total = folders.FolderSize(scan->RootPath).value_or(0);
    std::int64_t sumOfTop = 0;
    for (const auto& [name, size] : folders.SubFolders(scan->RootPath))
        sumOfTop += size > total ? (std::abort(), 0) : size;
    if (sumOfTop > total && total != INT64_MAX)
        std::abort();
    folders.VisitFolders([&](std::string_view, std::int64_t aTotal) {
        if (aTotal <= 0 || aTotal > total)
            std::abort();
    });
    return 0;
}
