// SPDX-License-Identifier: GPL-3.0-or-later
// A scan history file may be torn, damaged or not ours at all: decode it as it is, and once more
// with its checksums made right so that the damage reaches the folder list; whatever decodes must
// answer its own keys, take no more memory than a constant times its bytes (keys above the folder
// that the file stores as lengths alone included), and come back the same through the writer.
#include "engine/history/HistoryFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void PutU32(std::string& aBytes, std::size_t aAt, std::uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes[aAt + static_cast<std::size_t>(i)] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

std::uint64_t GetU(std::string_view aBytes, std::size_t aAt, int aCount)
{
    std::uint64_t value = 0;
    for (int i = 0; i < aCount; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(aBytes[aAt + static_cast<std::size_t>(i)]))
            << (8 * i);
    return value;
}

void Check(std::string_view aBytes)
{
    TSavedScan scan;
    std::string error;
    if (!historyformat::Decode(aBytes, scan, error)) {
        if (error.empty())
            std::abort(); // a rejection always says why
        return;
    }
    // The strings decoded: the path, the keys above (each a length alone in the file at best) and
    // the names, which are the file's own bytes; the entries, each at least a byte of the file.
    std::uint64_t decoded = scan.Info.Path.size();
    for (const std::string& key : scan.Folders.KeysAbove())
        decoded += key.size();
    for (std::size_t i = 0; i < scan.Folders.EntryCount(); ++i)
        decoded += scan.Folders.Entry(i).Name.size();
    if (decoded > (historyformat::kKeyBytesPerFileByte + 2) * aBytes.size() ||
        scan.Folders.EntryCount() > aBytes.size())
        std::abort();
    std::size_t visited = 0;
    scan.Folders.VisitFolders([&](std::string_view aKey, std::int64_t aTotal) {
        ++visited;
        if (scan.Folders.FolderSize(aKey) != aTotal && scan.Folders.KeysAbove().empty())
            std::abort();
    });
    if (visited != scan.Folders.FolderCount() || scan.Info.FolderCount != scan.Folders.FolderCount())
        std::abort();
    // Written again, keys above that were spelled out may shrink to lengths: a file too small for
    // its keys above then is one the store refuses to write.
    const std::string written = historyformat::Encode(scan.Info, scan.Folders);
    if (!historyformat::KeysAboveFit(scan.Folders.KeysAbove(), written.size()))
        return;
    TSavedScan again;
    if (!historyformat::Decode(written, again, error) || again.Folders.FolderCount() != scan.Folders.FolderCount() ||
        again.Info.Path != scan.Info.Path || again.Info.Total != scan.Info.Total)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(aData), aSize);
    Check(bytes);

    // The same bytes with both checksums right (lengths as they stand).
    using historyformat::kFixedHeaderSize;
    if (aSize < kFixedHeaderSize)
        return 0;
    std::string fixed(bytes);
    const std::uint64_t info = GetU(fixed, 12, 4);
    if (info <= aSize - kFixedHeaderSize) {
        const std::string_view body = std::string_view(fixed).substr(kFixedHeaderSize + info);
        PutU32(fixed, 24, historyformat::Crc32(body));
        PutU32(fixed, 28,
               historyformat::Crc32(std::string_view(fixed).substr(kFixedHeaderSize, info),
                                    historyformat::Crc32(std::string_view(fixed).substr(0, 28))));
        Check(fixed);
    }
    return 0;
}
