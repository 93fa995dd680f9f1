// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/LeftOutWeight.h"

#include "engine/scan/FileIndex.h"
#include "platform/FolderListing.h"
#include "platform/FolderWalk.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

// Whether item aItem lies inside another collected folder (or repeats an earlier item): its
// deletion then takes nothing that the other's does not.
bool InsideAnother(const std::vector<std::string>& aKeys, const std::vector<TDeleteItem>& aItems, std::size_t aItem)
{
    // Only a collected folder can hold another item, so file items are never the "other" one.
    for (std::size_t other = 0; other < aItems.size(); ++other) {
        if (other == aItem || !aItems[other].IsFolder)
            continue;
        // Example: folder item 0 "/a" and item 1 "/a/b" make item 1 inside. Of two equal folder
        // keys only the later counts as inside, so the first keeps the places.
        if (KeyLiesBelow(aKeys[aItem], aKeys[other]) || (other < aItem && aKeys[aItem] == aKeys[other]))
            return true;
    }
    return false;
}

// Every place left out in aFolder and below it (aFolder itself entered), with aKey its key.
void CollectBelow(const TFileIndex& aIndex, std::size_t aFolder, const std::string& aKey, std::size_t aItem,
                  std::vector<TLeftOutPlace>& aPlaces)
{
    // Depth first with an explicit stack: a deep tree costs no recursion.
    std::vector<std::pair<std::size_t, std::string>> stack{{aFolder, aKey}};
    while (!stack.empty()) {
        const std::size_t folder = stack.back().first;
        // The key is moved out before pop_back, which would destroy it.
        const std::string key = std::move(stack.back().second);
        stack.pop_back();
        // Entries are visited only in a folder the record marks as leaving something out, which
        // spares a visit of every other folder.
        if (aIndex.LeavesOut(folder)) {
            const TWalkEntries& entries = aIndex.Entries();
            entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
                const TEntryBlock& block = entries.Block(aPlace.Block);
                // Every left-out entry is kept as a non-folder place (a file, a link or any other
                // kind).
                if (block.Kind(aPlace.At) == TEntryKind::ekExcluded)
                    aPlaces.push_back({ChildPath(key, block.Name(aPlace.At)), false, aItem});
            });
        }
        const auto subs = aIndex.SubFolders(folder);
        // Pushed in reverse, so that they are popped, and their places met, in the order the
        // record lists them.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            std::string subKey = ChildPath(key, aIndex.FolderName(*it));
            // A left-out sub-folder is one place, never entered; a listed one is walked in turn;
            // any other state adds nothing.
            if (aIndex.State(*it) == TFolderState::fsExcluded)
                aPlaces.push_back({std::move(subKey), true, aItem});
            else if (aIndex.State(*it) == TFolderState::fsListed)
                stack.emplace_back(*it, std::move(subKey));
        }
    }
}

// Whether the file aPath is an entry that the rules left out, in the record's folder of it.
bool FileLeftOut(const TFileIndex& aIndex, const std::string& aKey)
{
    // A file is looked up in the record through its parent folder; a parent not held, or one that
    // left nothing out, means the file was not left out.
    const std::optional<std::size_t> folder = aIndex.FindFolder(ParentFolderOf(aKey, ""));
    if (!folder || !aIndex.LeavesOut(*folder))
        return false;
    const std::string name = LastPathComponent(aKey);
    bool leftOut = false;
    const TWalkEntries& entries = aIndex.Entries();
    entries.VisitFolder(*folder, [&](TEntryPlace aPlace) {
        const TEntryBlock& block = entries.Block(aPlace.Block);
        // The first left-out entry of that name settles it; later entries are passed over.
        if (!leftOut && block.Kind(aPlace.At) == TEntryKind::ekExcluded && block.Name(aPlace.At) == name)
            leftOut = true;
    });
    return leftOut;
}

// Names are kept by last component only, so ".git" below "/a" and below "/b" is one name. Once
// kMaxLeftOutNames (3) are kept, a further new name only sets MoreNames.
void KeepName(TLeftOutWeight& aWeight, std::set<std::string>& aSeen, const std::string& aPath)
{
    std::string name = LastPathComponent(aPath);
    if (!aSeen.insert(name).second)
        return;
    if (aWeight.Names.size() < kMaxLeftOutNames)
        aWeight.Names.push_back(std::move(name));
    else
        aWeight.MoreNames = true;
}

} // namespace

std::vector<TLeftOutPlace> LeftOutPlaces(const TFileIndex& aIndex, const std::vector<TDeleteItem>& aItems)
{
    // Every item's key in the comparable form, so that InsideAnother and the record lookups
    // compare like with like.
    std::vector<std::string> keys;
    keys.reserve(aItems.size());
    for (const TDeleteItem& item : aItems)
        keys.push_back(ComparableFolderKey(item.Path));
    std::vector<TLeftOutPlace> places;
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        if (InsideAnother(keys, aItems, i))
            continue;
        // A collected file is a place only when its own entry was left out, and then it is its own
        // item's place.
        if (!aItems[i].IsFolder) {
            if (FileLeftOut(aIndex, keys[i]))
                places.push_back({keys[i], false, i});
            continue;
        }
        // A collected folder the record does not hold adds nothing.
        const std::optional<std::size_t> folder = aIndex.FindFolder(keys[i]);
        if (!folder)
            continue;
        // A folder the rules left out itself is one place whole; a listed one yields what was left
        // out below it.
        if (aIndex.State(*folder) == TFolderState::fsExcluded)
            places.push_back({keys[i], true, i});
        else if (aIndex.State(*folder) == TFolderState::fsListed)
            CollectBelow(aIndex, *folder, keys[i], i, places);
    }
    return places;
}

TLeftOutWeight WeighLeftOut(const std::vector<TLeftOutPlace>& aPlaces, std::size_t aItemCount, TWeigh aWeigh,
                            const std::atomic<bool>& aStop)
{
    TLeftOutWeight weight;
    // One slot per item, so that place.Item indexes it; an Item at or beyond aItemCount adds to
    // Bytes only.
    weight.ByItem.assign(aItemCount, 0);
    std::set<std::string> seen;
    const auto add = [&](std::size_t aItem, std::int64_t aBytes) {
        if (aItem < weight.ByItem.size())
            weight.ByItem[aItem] = SaturatedAdd(weight.ByItem[aItem], aBytes);
        // Saturated: a sum that would pass the top of std::int64_t stays there instead of
        // wrapping.
        weight.Bytes = SaturatedAdd(weight.Bytes, aBytes);
    };
    // Files left out alone are weighed by one listing of each folder that holds some.
    std::map<std::string, std::map<std::string, std::size_t>> filesByFolder;
    for (const TLeftOutPlace& place : aPlaces) {
        // A stop keeps the figures so far and marks them partial.
        if (aStop.load(std::memory_order_relaxed)) {
            weight.Stopped = true;
            return weight;
        }
        // A place is named and counted before it is weighed, so one found gone on the disk still
        // counts in Places and Names.
        KeepName(weight, seen, place.Path);
        ++weight.Places;
        if (!place.IsFolder) {
            // A file is only noted here and weighed later with its folder's single listing.
            filesByFolder[ParentFolderOf(place.Path, "")][LastPathComponent(place.Path)] = place.Item;
            continue;
        }
        TWalkProgress progress;
        TWalkOptions options;
        options.Progress = &progress;
        const TFolderWalk walk = WalkFolderTree(place.Path, aStop, options);
        // A stop during the walk leaves its counts partial: they are not added.
        if (aStop.load(std::memory_order_relaxed)) {
            weight.Stopped = true;
            return weight;
        }
        if (walk.FStart != TWalkStart::wsFolder)
            continue; // gone, or a link now: the deletion will not take it either
        const TWalkProgress::TCounts counts = progress.Counts();
        // Weighed as the scan weighs: space on the drive or length.
        add(place.Item, aWeigh == TWeigh::wDiskUsage ? counts.FAllocated : counts.FBytes);
        weight.Files += counts.FFiles;
    }
    for (const auto& byFolder : filesByFolder) {
        const std::map<std::string, std::size_t>& names = byFolder.second;
        if (aStop.load(std::memory_order_relaxed)) {
            weight.Stopped = true;
            return weight;
        }
        // A listing that fails adds nothing for that folder; only names left out there are
        // counted, by the length the listing gives.
        ListFolder(byFolder.first, TListWhat::lwFiles, [&](std::string_view aName, std::int64_t aSize) {
            const auto it = names.find(std::string(aName));
            if (it == names.end())
                return;
            add(it->second, aSize);
            ++weight.Files;
        });
    }
    return weight;
}
