// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/FileIndex.h"

#include "engine/scan/Scanner.h"

#include "platform/Platform.h"

#include <algorithm>

std::shared_ptr<const TFileIndex> TFileIndex::FromWalk(TFolderWalk& aWalk, std::string aStartKey)
{
    // The walk's folder parents and names are copied into flat arrays, while its facts, mounts and
    // entries are taken over; the walk's own kNoParent is turned into the index's kNoParent.
    auto index = std::make_shared<TFileIndex>();
    index->FStartKey = std::move(aStartKey);
    const std::size_t count = aWalk.FFolders.size();
    index->FParents.reserve(count);
    index->FNameEnds.reserve(count);
    // Summing the name lengths first lets FNames reserve once, so the appends below never
    // reallocate.
    std::size_t nameBytes = 0;
    for (const TWalkFolder& folder : aWalk.FFolders)
        nameBytes += folder.FName.size();
    index->FNames.reserve(nameBytes);
    for (const TWalkFolder& folder : aWalk.FFolders) {
        index->FParents.push_back(
            folder.FParent == TWalkFolder::kNoParent ? kNoParent : static_cast<std::uint32_t>(folder.FParent));
        index->FNames += folder.FName;
        // FNameEnds holds where each folder's name ends in FNames, and FolderName starts at the
        // end before it: for the names "a" and "bc", FNames is "abc" with ends 1 and 3, so folder
        // 1 spans [1, 3).
        index->FNameEnds.push_back(static_cast<std::uint32_t>(index->FNames.size()));
    }
    index->FFacts = std::move(aWalk.FFolderFacts);
    index->FFacts.resize(count); // a walk that kept no facts: listed, sizes not known
    // A read error is set only on a folder that exists in the index and was listed; records of
    // folders outside the walk's count are passed over.
    for (const TWalkUnreadable& unreadable : aWalk.FUnreadableFolders)
        if (unreadable.FFolder < count && index->FFacts[unreadable.FFolder].State == TFolderState::fsListed)
            index->FFacts[unreadable.FFolder].ReadError = true;
    index->FStartDevice = aWalk.FStartDevice;
    index->FOtherMounts = aWalk.FOtherMounts;
    // OtherMountDevice relies on this sort by folder number for its binary search.
    std::sort(index->FOtherMounts.begin(), index->FOtherMounts.end());
    index->FEntries = std::move(aWalk.FEntries);
    // LinkChildren must run last, once FParents holds every folder.
    index->LinkChildren();
    return index;
}

TFileIndex::TBuilder::TBuilder(std::string aStartKey) : FIndex(std::make_shared<TFileIndex>())
{
    FIndex->FStartKey = std::move(aStartKey);
}

std::uint32_t TFileIndex::TBuilder::AddFolder(std::uint32_t aParent, std::string_view aName, TFolderState aState,
                                              std::int64_t aOwnSize, std::int64_t aOwnAllocated, bool aReadError)
{
    // The count before the push is the number the new folder gets.
    const auto folder = static_cast<std::uint32_t>(FIndex->FolderCount());
    FIndex->AddFolder(aParent, aName, {aOwnSize, aOwnAllocated, aState, aReadError});
    return folder;
}

void TFileIndex::TBuilder::AddEntry(std::uint32_t aFolder, const TWalkEntry& aEntry)
{
    // An excluded entry marks its folder as leaving something out; an entry for a folder not yet
    // added sets no mark.
    if (aEntry.Kind == TEntryKind::ekExcluded && aFolder < FIndex->FFacts.size())
        FIndex->FFacts[aFolder].LeftOut = true;
    FWriter.Add(aFolder, aEntry);
}

std::shared_ptr<const TFileIndex> TFileIndex::TBuilder::Finish()
{
    // FIndex is moved out below, so the builder holds no index after Finish.
    FIndex->FEntries = TWalkEntries(FBlocks.Take(), FWriter.TakeRuns(), FIndex->FolderCount());
    FIndex->LinkChildren();
    return std::move(FIndex);
}

void TFileIndex::AddFolder(std::uint32_t aParent, std::string_view aName, const TFacts& aFacts)
{
    FParents.push_back(aParent);
    FNames += aName;
    FNameEnds.push_back(static_cast<std::uint32_t>(FNames.size()));
    FFacts.push_back(aFacts);
}

std::shared_ptr<const TFileIndex> TFileIndex::Spliced(const TFileIndex& aOld, std::size_t aFolder,
                                                      const TFileIndex& aNew)
{
    auto index = std::make_shared<TFileIndex>();
    index->FStartKey = aOld.FStartKey;
    index->FStartDevice = aOld.FStartDevice;
    // aOld's folders but those below aFolder keep their order (each after its parent); aNew's
    // start takes aFolder's place and its folders follow.
    const std::size_t oldCount = aOld.FolderCount();
    // Maps each old folder to its new number; folders below aFolder keep kDropped.
    std::vector<std::uint32_t> oldTo(oldCount, TWalkEntries::kDropped);
    std::vector<char> below(oldCount, 0);
    for (std::size_t folder = 0; folder < oldCount; ++folder) {
        const std::uint32_t parent = aOld.Parent(folder);
        // Each folder comes after its parent, so below[parent] is settled when a folder is
        // reached: with aFolder 2, folder 5 under 2 is below, and so is folder 7 under 5, but
        // aFolder itself is not.
        below[folder] = parent != kNoParent && (parent == aFolder || below[parent]);
        if (below[folder])
            continue;
        oldTo[folder] = static_cast<std::uint32_t>(index->FParents.size());
        TFacts facts = aOld.FFacts[folder];
        // aFolder keeps its old name and place, but takes the facts of aNew's start.
        if (folder == aFolder) {
            if (aNew.FolderCount() > 0)
                facts = aNew.FFacts[0];
            else
                facts.State = TFolderState::fsGone; // the walk found no folder there
        }
        index->AddFolder(parent == kNoParent ? kNoParent : oldTo[parent], aOld.FolderName(folder), facts);
    }
    std::vector<std::uint32_t> newTo(aNew.FolderCount(), TWalkEntries::kDropped);
    if (!newTo.empty())
        newTo[0] = oldTo[aFolder];
    for (std::size_t folder = 1; folder < aNew.FolderCount(); ++folder) {
        newTo[folder] = static_cast<std::uint32_t>(index->FParents.size());
        // newTo of the parent is already set, because in aNew every parent comes before its
        // sub-folders.
        index->AddFolder(newTo[aNew.Parent(folder)], aNew.FolderName(folder), aNew.FFacts[folder]);
    }
    for (const auto& [folder, device] : aOld.FOtherMounts)
        if (oldTo[folder] != TWalkEntries::kDropped && folder != aFolder)
            index->FOtherMounts.emplace_back(oldTo[folder], device);
    for (const auto& [folder, device] : aNew.FOtherMounts)
        index->FOtherMounts.emplace_back(newTo[folder], device);
    std::sort(index->FOtherMounts.begin(), index->FOtherMounts.end());
    // aFolder's own entries are aNew's start's.
    const auto keep = [&](std::uint32_t aRunFolder) {
        // aFolder's old runs are dropped because aNew's start runs take their place; runs of the
        // folders below it already map to kDropped.
        return aRunFolder == aFolder ? TWalkEntries::kDropped : oldTo[aRunFolder];
    };
    const auto add = [&](std::uint32_t aRunFolder) { return newTo[aRunFolder]; };
    index->FEntries = TWalkEntries::Joined(aOld.FEntries, keep, aNew.FEntries, add, index->FParents.size());
    index->LinkChildren();
    return index;
}

void TFileIndex::LinkChildren()
{
    const std::size_t count = FParents.size();
    // A counting sort: FFirstChild[p + 1] counts p's sub-folders, then running sums turn the
    // counts into offsets. For parents [-, 0, 0, 1] the counts are [0, 2, 1, 0, 0] and the offsets
    // [0, 2, 3, 3, 3].
    FFirstChild.assign(count + 1, 0);
    for (std::size_t folder = 1; folder < count; ++folder)
        ++FFirstChild[FParents[folder] + 1];
    for (std::size_t i = 1; i <= count; ++i)
        FFirstChild[i] += FFirstChild[i - 1];
    // Every folder but the start is the sub-folder of exactly one other folder, so FChildren needs
    // count - 1 slots.
    FChildren.resize(count > 0 ? count - 1 : 0);
    // The fill position of each parent's slice, moved on as its sub-folders are placed.
    std::vector<std::uint32_t> next(FFirstChild.begin(), FFirstChild.end() - 1);
    // A folder's sub-folders were numbered from the last listed to the first: taken from the
    // highest number down, they come in the order of the listing.
    for (std::size_t folder = count; folder-- > 1;)
        FChildren[next[FParents[folder]]++] = static_cast<std::uint32_t>(folder);
}

std::optional<std::size_t> TFileIndex::FindFolder(std::string_view aKey) const
{
    if (FParents.empty())
        return std::nullopt;
    std::vector<std::string_view> names;
    // A key outside the start, or one with "." or "..", finds nothing; the start's own key gives
    // no names and so folder 0.
    if (!NamesBelowStart(FStartKey, aKey, names))
        return std::nullopt;
    std::size_t folder = 0;
    for (const std::string_view name : names) {
        // Each level searches its parent's sub-folders for the name, one after another.
        const std::span<const std::uint32_t> children = SubFolders(folder);
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](std::uint32_t aChild) { return FolderName(aChild) == name; });
        if (found == children.end())
            return std::nullopt;
        folder = *found;
    }
    return folder;
}

std::uint64_t TFileIndex::OtherMountDevice(std::size_t aFolder) const
{
    // Devices are unsigned, so pairing aFolder with 0 lands on its first record if it has one; a
    // folder with no record gets 0.
    const auto found = std::lower_bound(FOtherMounts.begin(), FOtherMounts.end(), std::pair(aFolder, std::uint64_t{0}));
    return found != FOtherMounts.end() && found->first == aFolder ? found->second : 0;
}

std::string TFileIndex::PathBelowStart(std::size_t aFolder) const
{
    std::vector<std::string_view> names;
    // Names are gathered from the folder up to the start and joined in reverse; an out-of-range
    // number such as kNoParent also ends the climb.
    for (std::size_t folder = aFolder; folder != 0 && folder < FParents.size(); folder = FParents[folder])
        names.push_back(FolderName(folder));
    std::string path;
    for (std::size_t i = names.size(); i-- > 0;) {
        path += names[i];
        if (i > 0)
            path += kPathDelim;
    }
    return path;
}

std::string TFileIndex::FolderKey(std::size_t aFolder) const
{
    std::string key = FStartKey;
    const std::string below = PathBelowStart(aFolder);
    if (!below.empty()) {
        // A start key that already ends in the delimiter gets no second one: "/" with "a/b" gives
        // "/a/b", not "//a/b".
        if (key.empty() || key.back() != kPathDelim)
            key += kPathDelim;
        key += below;
    }
    return key;
}

std::size_t TFileIndex::Bytes() const
{
    // Capacities rather than sizes, so that reserved but unused room is counted too.
    return sizeof(*this) + FParents.capacity() * sizeof(std::uint32_t) + FNameEnds.capacity() * sizeof(std::uint32_t) +
        FNames.capacity() + FFacts.capacity() * sizeof(TFacts) + FOtherMounts.capacity() * sizeof(FOtherMounts[0]) +
        FEntries.Bytes();
}
