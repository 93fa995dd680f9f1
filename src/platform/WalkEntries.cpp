// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkEntries.h"

#include <algorithm>
#include <limits>

std::uint32_t TEntryBlock::Narrow(std::int64_t aValue, TAside& aAside, std::uint32_t aAt)
{
    if (aValue >= 0 && aValue < kAside)
        return static_cast<std::uint32_t>(aValue);
    aAside.emplace_back(aAt, aValue);
    return kAside;
}

std::int64_t TEntryBlock::FindAside(const TAside& aAside, std::uint32_t aAt)
{
    // Kept in the order of the places, since entries are only ever appended.
    const auto found = std::lower_bound(aAside.begin(), aAside.end(), aAt,
                                        [](const auto& aPair, std::uint32_t aPlace) { return aPair.first < aPlace; });
    return found != aAside.end() && found->first == aAt ? found->second : 0;
}

std::uint32_t TEntryBlock::Add(const TWalkEntry& aEntry)
{
    const std::uint32_t at = FCount++;
    FNames.append(aEntry.Name);
    FNameEnd[at] = static_cast<std::uint32_t>(FNames.size());
    FSize[at] = Narrow(aEntry.Size, FWideSizes, at);
    // Space is nearly always whole units of 512 bytes (st_blocks); anything else is kept aside.
    FBlocks[at] = aEntry.Allocated % 512 == 0 ? Narrow(aEntry.Allocated / 512, FOddSpace, at)
                                              : Narrow(-1 - aEntry.Allocated, FOddSpace, at);
    FTime[at] = Narrow(aEntry.Modified, FOddTimes, at);
    FKind[at] = static_cast<std::uint8_t>(aEntry.Kind);
    if (aEntry.Names > 1 || aEntry.Inode != 0)
        FHardLinks.push_back({at, aEntry.Names, aEntry.Inode});
    return at;
}

std::int64_t TEntryBlock::Allocated(std::uint32_t aAt) const
{
    if (FBlocks[aAt] != kAside)
        return std::int64_t{FBlocks[aAt]} * 512;
    // Kept aside: whole units too many for the column (as units), or bytes as -1 - bytes.
    const std::int64_t aside = FindAside(FOddSpace, aAt);
    return aside < 0 ? -1 - aside : aside * 512;
}

std::int64_t TEntryBlock::Modified(std::uint32_t aAt) const { return Wide(FTime[aAt], FOddTimes, aAt); }

std::pair<std::uint64_t, std::uint32_t> TEntryBlock::HardLink(std::uint32_t aAt) const
{
    const auto found = std::lower_bound(FHardLinks.begin(), FHardLinks.end(), aAt,
                                        [](const THardLink& aLink, std::uint32_t aPlace) { return aLink.At < aPlace; });
    if (found == FHardLinks.end() || found->At != aAt)
        return {0, 1};
    return {found->Inode, found->Names};
}

TWalkEntry TEntryBlock::Entry(std::uint32_t aAt) const
{
    const auto [inode, names] = HardLink(aAt);
    return {.Name = Name(aAt),
            .Size = Size(aAt),
            .Allocated = Allocated(aAt),
            .Modified = Modified(aAt),
            .Kind = Kind(aAt),
            .Names = names,
            .Inode = inode};
}

std::size_t TEntryBlock::Bytes() const
{
    constexpr std::size_t kAsideItem = sizeof(TAside::value_type);
    return sizeof(*this) + FNames.capacity() +
        (FWideSizes.capacity() + FOddSpace.capacity() + FOddTimes.capacity()) * kAsideItem +
        FHardLinks.capacity() * sizeof(THardLink);
}

std::pair<std::uint32_t, TEntryBlock*> TEntryBlocks::NewBlock()
{
    auto block = std::make_unique<TEntryBlock>();
    TEntryBlock* raw = block.get();
    const std::lock_guard lock(FLock);
    FBlocks.push_back(std::move(block));
    return {static_cast<std::uint32_t>(FBlocks.size() - 1), raw};
}

void TEntryWriter::Add(std::uint32_t aFolder, const TWalkEntry& aEntry)
{
    if (!FBlock || FBlock->Full()) {
        if (FBlock)
            FBlock->Seal();
        std::tie(FBlockNumber, FBlock) = FBlocks->NewBlock();
    }
    const std::uint32_t at = FBlock->Add(aEntry);
    if (!FRuns.empty()) {
        TEntryRun& last = FRuns.back();
        if (last.Folder == aFolder && last.Block == FBlockNumber && last.First + last.Count == at) {
            ++last.Count;
            return;
        }
    }
    FRuns.push_back({aFolder, FBlockNumber, static_cast<std::uint16_t>(at), 1});
}

TWalkEntries::TWalkEntries(std::vector<std::unique_ptr<TEntryBlock>> aBlocks, std::vector<TEntryRun> aRuns,
                           std::size_t aFolders)
{
    FBlocks.reserve(aBlocks.size());
    for (std::unique_ptr<TEntryBlock>& block : aBlocks) {
        block->Seal();
        FBlocks.push_back(std::move(block));
    }
    Index(std::move(aRuns), aFolders);
}

void TWalkEntries::Index(std::vector<TEntryRun> aRuns, std::size_t aFolders)
{
    FRuns = std::move(aRuns);
    FCount = 0;
    // A folder listed by one thread fills its blocks in order, and block numbers grow: so by
    // folder, then block, then place, is the order of its listing (shares of a very large folder
    // sized by several threads come in the order of their blocks).
    std::sort(FRuns.begin(), FRuns.end(), [](const TEntryRun& a, const TEntryRun& b) {
        if (a.Folder != b.Folder)
            return a.Folder < b.Folder;
        return a.Block != b.Block ? a.Block < b.Block : a.First < b.First;
    });
    FFolderRuns.assign(aFolders + 1, 0);
    for (const TEntryRun& run : FRuns)
        if (run.Folder < aFolders) {
            ++FFolderRuns[run.Folder + 1];
            FCount += run.Count;
        }
    for (std::size_t i = 1; i <= aFolders; ++i)
        FFolderRuns[i] += FFolderRuns[i - 1];
}

std::size_t TWalkEntries::CountIn(std::size_t aFolder) const
{
    std::size_t count = 0;
    if (aFolder + 1 < FFolderRuns.size())
        for (std::uint32_t run = FFolderRuns[aFolder]; run < FFolderRuns[aFolder + 1]; ++run)
            count += FRuns[run].Count;
    return count;
}

std::size_t TWalkEntries::Bytes() const
{
    std::size_t bytes = FRuns.capacity() * sizeof(TEntryRun) + FFolderRuns.capacity() * sizeof(std::uint32_t) +
        FBlocks.capacity() * sizeof(FBlocks[0]);
    for (const auto& block : FBlocks)
        bytes += block->Bytes();
    return bytes;
}
