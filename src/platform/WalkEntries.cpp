// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkEntries.h"

#include "platform/ScratchFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

// Plain values as bytes, and back (a block's bytes stay inside this process).
template <typename T>
void Put(std::string& aBytes, const T* aValues, std::size_t aCount)
{
    // Put copies the raw object bytes, so only types whose bytes alone make up their value may go
    // through it.
    static_assert(std::is_trivially_copyable_v<T>);
    if (aCount > 0) // an empty vector's data may be null
        aBytes.append(reinterpret_cast<const char*>(aValues), aCount * sizeof(T));
}

template <typename T>
void PutCount(std::string& aBytes, const T& aVector)
{
    // The count goes out as four bytes; Load reads these back into its array of five 32-bit
    // counts, in the same order.
    const auto count = static_cast<std::uint32_t>(aVector.size());
    Put(aBytes, &count, 1);
}

// Reads from a block's bytes; fails (and stays failed) rather than read past their end.
class TBytesReader {
public:
    explicit TBytesReader(std::string_view aBytes) : FBytes(aBytes) {}
    template <typename T>
    bool Get(T* aValues, std::size_t aCount)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::size_t length = aCount * sizeof(T);
        // Comparing aCount with size / sizeof(T) first rejects a count whose byte length would
        // wrap around in the multiplication above; the second test then checks the real length
        // against what is left. After one failure every later Get fails too.
        if (!FGood || aCount > FBytes.size() / sizeof(T) || length > FBytes.size() - FAt)
            return FGood = false;
        if (length == 0) // an empty vector's data may be null
            return true;
        std::memcpy(reinterpret_cast<char*>(aValues), FBytes.data() + FAt, length);
        FAt += length;
        return true;
    }
    template <typename T>
    bool GetVector(std::vector<T>& aValues, std::uint32_t aCount)
    {
        // Every element takes at least one byte, so a count larger than the whole input cannot be
        // met. Rejecting it before resize keeps a corrupt count (say 4,000,000,000 against 10 KB
        // of bytes) from allocating a huge vector.
        if (aCount > FBytes.size())
            return FGood = false;
        aValues.resize(aCount);
        return Get(aValues.data(), aCount);
    }
    // Load uses this to refuse bytes that carry anything after the last field.
    bool AtEnd() const { return FGood && FAt == FBytes.size(); }

private:
    std::string_view FBytes;
    std::size_t FAt = 0;
    bool FGood = true;
};

} // namespace

// Values in [0, kAside) go straight into the column. Negative values, and anything from 0xFFFFFFFF
// up, go aside with their place, and the column holds kAside as a marker. For example, a size of 5
// GiB (5,368,709,120) goes aside.
std::uint32_t TEntryBlock::Narrow(std::int64_t aValue, TAside& aAside, std::uint32_t aAt)
{
    if (aValue >= 0 && aValue < kAside)
        return static_cast<std::uint32_t>(aValue);
    aAside.push_back({aAt, aValue});
    return kAside;
}

std::int64_t TEntryBlock::FindAside(const TAside& aAside, std::uint32_t aAt)
{
    // Kept in the order of the places, since entries are only ever appended.
    const auto found =
        std::lower_bound(aAside.begin(), aAside.end(), aAt,
                         [](const TAsideValue& aValue, std::uint32_t aPlace) { return aValue.At < aPlace; });
    // A place with no aside value reads as 0.
    return found != aAside.end() && found->At == aAt ? found->Value : 0;
}

std::uint32_t TEntryBlock::Add(const TWalkEntry& aEntry)
{
    // FCount is not checked here; callers test Full first, as TEntryWriter::Add does.
    const std::uint32_t at = FCount++;
    FNames.append(aEntry.Name);
    // Each name's end is its running offset in FNames. Name takes the previous entry's end as its
    // start, so names need no separators.
    FNameEnd[at] = static_cast<std::uint32_t>(FNames.size());
    FSize[at] = Narrow(aEntry.Size, FWideSizes, at);
    // Space is nearly always whole units of 512 bytes (st_blocks); anything else is kept aside.
    FBlocks[at] = aEntry.Allocated % 512 == 0 ? Narrow(aEntry.Allocated / 512, FOddSpace, at)
                                              : Narrow(-1 - aEntry.Allocated, FOddSpace, at);
    FTime[at] = Narrow(aEntry.Modified, FOddTimes, at);
    FKind[at] = static_cast<std::uint8_t>(aEntry.Kind);
    // Only entries that carry a link count or an inode get a record. HardLink gives (0, 1) for the
    // rest, which matches the defaults of TWalkEntry.
    if (aEntry.Names > 1 || aEntry.Inode != 0)
        FHardLinks.push_back({at, aEntry.Names, aEntry.Inode});
    return at;
}

std::int64_t TEntryBlock::Allocated(std::uint32_t aAt) const
{
    // For example, 4096 bytes were stored as 8 units and come back as 8 * 512.
    if (FBlocks[aAt] != kAside)
        return std::int64_t{FBlocks[aAt]} * 512;
    // Kept aside: whole units too many for the column (as units), or bytes as -1 - bytes.
    const std::int64_t aside = FindAside(FOddSpace, aAt);
    // For example, 1000 allocated bytes were stored as -1001. That is negative, so it reads back
    // as -1 - (-1001) = 1000. A non-negative aside value is a unit count that was too large for
    // the column.
    return aside < 0 ? -1 - aside : aside * 512;
}

std::int64_t TEntryBlock::Modified(std::uint32_t aAt) const { return Wide(FTime[aAt], FOddTimes, aAt); }

std::pair<std::uint64_t, std::uint32_t> TEntryBlock::HardLink(std::uint32_t aAt) const
{
    // FHardLinks is ordered by place, because Add only appends, so a binary search finds the
    // record.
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
    // sizeof(*this) includes the five fixed columns of 4096 slots each, so even a nearly empty
    // block counts about 69 KB.
    return sizeof(*this) + FNames.capacity() +
        (FWideSizes.capacity() + FOddSpace.capacity() + FOddTimes.capacity()) * kAsideItem +
        FHardLinks.capacity() * sizeof(THardLink);
}

void TEntryBlock::Save(std::string& aBytes) const
{
    // The layout is the count, five vector lengths, the name bytes, the five columns (FCount items
    // each), then the aside vectors and hard links. Load reads the same fields in the same order,
    // so a change here needs the same change there.
    aBytes.clear();
    Put(aBytes, &FCount, 1);
    PutCount(aBytes, FNames);
    PutCount(aBytes, FWideSizes);
    PutCount(aBytes, FOddSpace);
    PutCount(aBytes, FOddTimes);
    PutCount(aBytes, FHardLinks);
    aBytes.append(FNames);
    Put(aBytes, FNameEnd.data(), FCount);
    Put(aBytes, FSize.data(), FCount);
    Put(aBytes, FBlocks.data(), FCount);
    Put(aBytes, FTime.data(), FCount);
    Put(aBytes, FKind.data(), FCount);
    Put(aBytes, FWideSizes.data(), FWideSizes.size());
    Put(aBytes, FOddSpace.data(), FOddSpace.size());
    Put(aBytes, FOddTimes.data(), FOddTimes.size());
    Put(aBytes, FHardLinks.data(), FHardLinks.size());
}

std::unique_ptr<TEntryBlock> TEntryBlock::Load(std::string_view aBytes)
{
    auto block = std::make_unique<TEntryBlock>();
    TBytesReader in(aBytes);
    std::array<std::uint32_t, 5> counts{};
    // FCount is checked against kCapacity before any column is read, because the columns are fixed
    // arrays of kCapacity slots.
    if (!in.Get(&block->FCount, 1) || block->FCount > kCapacity || !in.Get(counts.data(), counts.size()))
        return nullptr;
    const std::uint32_t n = block->FCount;
    std::vector<char> names;
    const bool read = in.GetVector(names, counts[0]) && in.Get(block->FNameEnd.data(), n) &&
        in.Get(block->FSize.data(), n) && in.Get(block->FBlocks.data(), n) && in.Get(block->FTime.data(), n) &&
        in.Get(block->FKind.data(), n) && in.GetVector(block->FWideSizes, counts[1]) &&
        in.GetVector(block->FOddSpace, counts[2]) && in.GetVector(block->FOddTimes, counts[3]) &&
        in.GetVector(block->FHardLinks, counts[4]);
    // The last name end must equal the length of the name bytes, so that Name never reaches past
    // FNames.
    if (!read || !in.AtEnd() || (n > 0 && block->FNameEnd[n - 1] != names.size()))
        return nullptr;
    block->FNames.assign(names.begin(), names.end());
    return block;
}

TSpilledBlocks::TSpilledBlocks(std::unique_ptr<TScratchFile> aFile) : FFile(std::move(aFile)) {}

TSpilledBlocks::~TSpilledBlocks() = default;

TFileError TSpilledBlocks::Write(const TEntryBlock& aBlock, std::uint32_t& aNumber)
{
    // FBuffer is reused for each write; Save clears it first.
    aBlock.Save(FBuffer);
    std::uint64_t offset = 0;
    if (TFileError e = FFile->Append(FBuffer, offset))
        return e;
    // A block's number is its index in FPlaces. It is only handed out after a successful append,
    // so a failed write leaves FPlaces unchanged.
    aNumber = static_cast<std::uint32_t>(FPlaces.size());
    FPlaces.push_back({offset, static_cast<std::uint32_t>(FBuffer.size())});
    return {};
}

const TEntryBlock& TSpilledBlocks::Read(std::uint32_t aNumber) const
{
    // Read is const but fills FAtHand, and any thread may call it, so the cache is used only under
    // FLock.
    const std::lock_guard lock(FLock);
    for (const auto& [number, block] : FAtHand)
        if (number == aNumber)
            return *block;
    // at() throws std::out_of_range for a number that Write never gave out.
    const TPlace place = FPlaces.at(aNumber);
    std::string bytes(place.Length, '\0');
    if (TFileError e = FFile->ReadAt(place.Offset, bytes.data(), bytes.size()))
        throw std::system_error(e.Code, std::generic_category(), "cannot read back the scan's records");
    std::shared_ptr<const TEntryBlock> block = TEntryBlock::Load(bytes);
    if (!block)
        throw std::system_error(EIO, std::generic_category(), "cannot read back the scan's records");
    // Eviction is first-in first-out: a hit above does not move its block, so the oldest read goes
    // first even if it was used recently.
    if (FAtHand.size() == kKeptAtHand)
        FAtHand.erase(FAtHand.begin());
    FAtHand.emplace_back(aNumber, block);
    return *block;
}

std::uint64_t TSpilledBlocks::FileBytes() const { return FFile->Size(); }

std::pair<std::uint32_t, TEntryBlock*> TEntryBlocks::NewBlock(std::optional<std::uint32_t> aFull)
{
    // The large block is allocated before the lock is taken, so other writers are not held up by
    // the allocation.
    auto block = std::make_unique<TEntryBlock>();
    TEntryBlock* raw = block.get();
    const std::lock_guard lock(FLock);
    if (aFull)
        Retire(*aFull);
    FBlocks.push_back(std::move(block));
    return {static_cast<std::uint32_t>(FBlocks.size() - 1), raw};
}

void TEntryBlocks::Retire(std::uint32_t aNumber)
{
    // NewBlock does not grow FRetired, so it is grown here to cover every block number handed out.
    FRetired.resize(FBlocks.size(), false);
    FRetired[aNumber] = true;
    TEntryBlock& block = *FBlocks[aNumber];
    // The block is sealed first so that Bytes measures the trimmed name string.
    block.Seal();
    const std::uint64_t bytes = block.Bytes();
    // The block stays in memory when there is no budget, when it fits within it, or once a spill
    // has failed. After a failure no spill is tried again. For example, with a budget of 1 MB, 950
    // KB held and an 80 KB block, the block is spilled.
    if (FRule.MemoryBudget == TEntrySpillRule::kUnbounded || FHeld + bytes <= FRule.MemoryBudget ||
        !FSpillFailure.empty()) {
        FHeld += bytes;
        return;
    }
    // The scratch file is only made when the first block has to leave memory.
    if (!FSpilled) {
        TFileError error;
        std::unique_ptr<TScratchFile> file = TScratchFile::Create(FRule.Folder, error);
        if (!file) {
            FSpillFailure = error.Text();
            FHeld += bytes;
            return;
        }
        FSpilled = std::make_shared<TSpilledBlocks>(std::move(file));
    }
    std::uint32_t spilledAs = 0;
    if (TFileError e = FSpilled->Write(block, spilledAs)) {
        FSpillFailure = e.Text();
        FHeld += bytes;
        return;
    }
    // Slots of blocks kept in memory stay 0; they are read only where FBlocks holds null.
    FSpilledAs.resize(FBlocks.size(), 0);
    FSpilledAs[aNumber] = spilledAs;
    // A spilled block is freed and does not add to FHeld.
    FBlocks[aNumber].reset();
}

TEntryStore TEntryBlocks::Take()
{
    const std::lock_guard lock(FLock);
    // The blocks the writers were filling at the end, under the same rule.
    FRetired.resize(FBlocks.size(), false);
    // The blocks still open at the end, usually partly filled, go through the same budget test, so
    // they too may be spilled. Retire expects FLock to be held, as it is here and in NewBlock.
    for (std::uint32_t number = 0; number < FBlocks.size(); ++number)
        if (!FRetired[number])
            Retire(number);
    // SpilledAs is stretched to cover every block number, even when the last blocks stayed in
    // memory.
    if (FSpilled)
        FSpilledAs.resize(FBlocks.size(), 0);
    return {std::move(FBlocks), std::move(FSpilledAs), std::move(FSpilled), std::move(FSpillFailure)};
}

void TEntryWriter::Add(std::uint32_t aFolder, const TWalkEntry& aEntry)
{
    // A writer takes its first block on its first entry. After that it takes a new block only when
    // the current one is full, handing the full one back to be retired.
    if (!FBlock || FBlock->Full()) {
        std::optional<std::uint32_t> full;
        if (FBlock)
            full = FBlockNumber;
        std::tie(FBlockNumber, FBlock) = FBlocks->NewBlock(full);
    }
    const std::uint32_t at = FBlock->Add(aEntry);
    if (!FRuns.empty()) {
        TEntryRun& last = FRuns.back();
        // An entry joins the last run only if it is in the same folder and the same block, right
        // after the run's end. For example, {folder 3, block 7, first 10, count 5} takes an entry
        // at place 15 and becomes count 6.
        if (last.Folder == aFolder && last.Block == FBlockNumber && last.First + last.Count == at) {
            ++last.Count;
            return;
        }
    }
    // A place is below 4096, so it fits the 16-bit First.
    FRuns.push_back({aFolder, FBlockNumber, static_cast<std::uint16_t>(at), 1});
}

TWalkEntries::TWalkEntries(TEntryStore aStore, std::vector<TEntryRun> aRuns, std::size_t aFolders)
    : FSpillFailure(std::move(aStore.SpillFailure))
{
    FBlocks.reserve(aStore.Blocks.size());
    for (std::unique_ptr<TEntryBlock>& block : aStore.Blocks) {
        // Null slots are blocks that were spilled.
        if (block)
            block->Seal();
        FBlocks.push_back(std::move(block));
    }
    // One walk's blocks start at number 0; Joined shifts FirstBlock for the walks added after it.
    if (aStore.Spilled)
        FSpills.push_back({0, std::move(aStore.Spilled), std::move(aStore.SpilledAs)});
    Index(std::move(aRuns), aFolders);
}

const TEntryBlock& TWalkEntries::ReadSpilled(std::uint32_t aBlock) const
{
    // The last walk whose blocks start at or before aBlock holds it.
    const auto after =
        std::upper_bound(FSpills.begin(), FSpills.end(), aBlock,
                         [](std::uint32_t aAt, const TSpill& aSpill) { return aAt < aSpill.FirstBlock; });
    // A null block with no spill at or before it cannot be read.
    if (after == FSpills.begin())
        throw std::system_error(EIO, std::generic_category(), "a record of the scan is missing");
    const TSpill& spill = *std::prev(after);
    return spill.Blocks->Read(spill.SpilledAs.at(aBlock - spill.FirstBlock));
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
    // Runs are counted into slot folder + 1, then summed. For example, three folders with runs for
    // folders 0, 0 and 2 give [0,2,0,1], then [0,2,2,3]. Runs for folders aFolders and above sort
    // to the end, lie outside every range and are not counted.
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
    // A folder number beyond the index has no entries.
    if (aFolder + 1 < FFolderRuns.size())
        for (std::uint32_t run = FFolderRuns[aFolder]; run < FFolderRuns[aFolder + 1]; ++run)
            count += FRuns[run].Count;
    return count;
}

std::size_t TWalkEntries::Bytes() const
{
    // Blocks shared with copies are counted in full by each copy.
    std::size_t bytes = FRuns.capacity() * sizeof(TEntryRun) + FFolderRuns.capacity() * sizeof(std::uint32_t) +
        FBlocks.capacity() * sizeof(FBlocks[0]);
    for (const auto& block : FBlocks)
        if (block)
            bytes += block->Bytes();
    return bytes;
}
