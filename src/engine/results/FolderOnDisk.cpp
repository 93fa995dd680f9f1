// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/FolderOnDisk.h"

#include "platform/FolderListing.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// (name, length) of each entry, sorted; sub-folders with length -1.
using TListing = std::vector<std::pair<std::string, std::int64_t>>;

constexpr std::int64_t kFolder = -1;
// The length of an entry whose facts the scan could not read or did not keep: any length on the
// disk matches.
constexpr std::int64_t kUnknown = -2;

TListing ScanListing(const TFileIndex& aIndex, std::size_t aFolder)
{
    TListing listing;
    for (const std::uint32_t sub : aIndex.SubFolders(aFolder))
        if (aIndex.State(sub) != TFolderState::fsGone)
            listing.emplace_back(aIndex.FolderName(sub), kFolder);
    const TWalkEntries& entries = aIndex.Entries();
    entries.VisitFolder(aFolder, [&](TEntryPlace aPlace) {
        const TEntryBlock& block = entries.Block(aPlace.Block);
        const TEntryKind kind = block.Kind(aPlace.At);
        // An entry the scan could not examine, or that its rules left out (kept by name alone),
        // matches any length.
        const bool known = kind != TEntryKind::ekUnexamined && kind != TEntryKind::ekExcluded;
        const std::int64_t length = kind == TEntryKind::ekFile ? block.Size(aPlace.At) : known ? 0 : kUnknown;
        listing.emplace_back(block.Name(aPlace.At), length);
    });
    std::sort(listing.begin(), listing.end());
    return listing;
}

bool Same(const std::pair<std::string, std::int64_t>& aScan, const std::pair<std::string, std::int64_t>& aDisk)
{
    return aScan.first == aDisk.first && (aScan.second == aDisk.second || aScan.second == kUnknown);
}

} // namespace

TFolderOnDisk CompareWithScan(const TFileIndex& aIndex, std::size_t aFolder, const std::string& aPath)
{
    TListing disk;
    const auto add = [&disk](std::int64_t aLength) {
        return [&disk, aLength](std::string_view aName, std::int64_t aSize) {
            disk.emplace_back(aName, aLength == kFolder ? kFolder : aSize);
        };
    };
    if (!ListFolder(aPath, TListWhat::lwFolders, add(kFolder)) || !ListFolder(aPath, TListWhat::lwFiles, add(0)))
        return TFolderOnDisk::fdGone;
    if (aFolder >= aIndex.FolderCount())
        return TFolderOnDisk::fdChanged;
    std::sort(disk.begin(), disk.end());
    const TListing scan = ScanListing(aIndex, aFolder);
    return std::equal(scan.begin(), scan.end(), disk.begin(), disk.end(), Same) ? TFolderOnDisk::fdSame
                                                                                : TFolderOnDisk::fdChanged;
}
