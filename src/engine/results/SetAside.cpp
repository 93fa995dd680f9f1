// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/SetAside.h"

#include "engine/files/EntryWeigher.h"
#include "engine/files/FileExtension.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

// Whether aInner is aOuter or lies below it, by the record's parents.
bool InOrBelow(const TFileIndex& aIndex, std::size_t aInner, std::size_t aOuter)
{
    for (auto folder = static_cast<std::uint32_t>(aInner); folder != TFileIndex::kNoParent;
         folder = aIndex.Parent(folder))
        if (folder == aOuter)
            return true;
    return false;
}

bool InOrBelowAny(const TFileIndex& aIndex, std::size_t aInner, const std::vector<std::size_t>& aFolders)
{
    return std::any_of(aFolders.begin(), aFolders.end(),
                       [&](std::size_t aOuter) { return InOrBelow(aIndex, aInner, aOuter); });
}

std::optional<std::size_t> FolderOf(const TFileIndex& aIndex, const std::string& aPath)
{
    // The long-path prefix is dropped and the key made comparable before the lookup, so a prefixed
    // path and a plain one find the same folder. The result is nullopt when the record has no such
    // folder.
    return aIndex.FindFolder(ComparableFolderKey(RemoveLongPathPrefix(aPath)));
}

// The folder and the entry of the file at aPath, if the record has it.
std::optional<std::pair<std::size_t, TEntryPlace>> EntryOf(const TFileIndex& aIndex, const std::string& aPath)
{
    const std::string plain = RemoveLongPathPrefix(aPath);
    // The parent folder is looked up first. A file whose folder the record lacks gives nullopt
    // without any entries being visited.
    const std::optional<std::size_t> folder = FolderOf(aIndex, ParentFolderOf(plain, ""));
    if (!folder)
        return std::nullopt;
    const std::string name = LastPathComponent(plain);
    std::optional<std::pair<std::size_t, TEntryPlace>> found;
    const TWalkEntries& entries = aIndex.Entries();
    // Only the first entry whose name matches exactly is kept; a later entry with the same name
    // does not replace it.
    entries.VisitFolder(*folder, [&](TEntryPlace aPlace) {
        if (!found && entries.Block(aPlace.Block).Name(aPlace.At) == name)
            found.emplace(*folder, aPlace);
    });
    return found;
}

// Calls aTake(block, entry, weight) for each entry that is not a folder that aAside holds (those
// in its folders too), weighed as the queries of engine/files/IndexQueries.h weigh them.
template <typename TTake>
void VisitSetAside(const TFileIndex& aIndex, TWeigh aWeigh, const TSetAside& aAside, TTake&& aTake)
{
    // The weigher is built once with aWeigh, so every entry is weighed as the totals that callers
    // subtract from weigh it.
    const TEntryWeigher weigh(aIndex, aWeigh);
    const TWalkEntries& entries = aIndex.Entries();
    const auto take = [&](TEntryPlace aPlace) {
        const TEntryBlock& block = entries.Block(aPlace.Block);
        aTake(block, aPlace.At, weigh(block, aPlace));
    };
    // Depth-first stack seeded with the set-aside folders. A folder that is not listed is skipped
    // together with everything below it, because its subfolders are never pushed.
    std::vector<std::size_t> pending(aAside.Folders.begin(), aAside.Folders.end());
    while (!pending.empty()) {
        const std::size_t folder = pending.back();
        pending.pop_back();
        if (aIndex.State(folder) != TFolderState::fsListed)
            continue;
        entries.VisitFolder(folder, take);
        for (const std::uint32_t sub : aIndex.SubFolders(folder))
            pending.push_back(sub);
    }
    // Loose files come after the folders. SetAsideBelow keeps none of them inside a collected
    // folder, so none is taken twice.
    for (const TEntryPlace place : aAside.Files)
        take(place);
}

// The same for regular files alone, which the views of types and ages count.
template <typename TTake>
void VisitSetAsideFiles(const TFileIndex& aIndex, TWeigh aWeigh, const TSetAside& aAside, TTake&& aTake)
{
    // Keeps only ekFile entries, so other kinds that VisitSetAside reports are left out of the
    // type and age totals.
    VisitSetAside(aIndex, aWeigh, aAside, [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aWeight) {
        if (aBlock.Kind(aAt) == TEntryKind::ekFile)
            aTake(aBlock, aAt, aWeight);
    });
}

} // namespace

TSetAside SetAsideBelow(const TFileIndex& aIndex, std::size_t aFolder, std::span<const TCollectedItem> aCollected)
{
    TSetAside aside;
    // Folder numbers of the collected folders the record knows. Collected paths it cannot find are
    // dropped here and below.
    std::vector<std::size_t> collected;
    for (const TCollectedItem& item : aCollected)
        if (item.IsFolder)
            if (const std::optional<std::size_t> folder = FolderOf(aIndex, item.Path))
                collected.push_back(*folder);
    // If aFolder is collected or lies in a collected folder, nothing below it is left, and Whole
    // alone answers.
    if (InOrBelowAny(aIndex, aFolder, collected)) {
        aside.Whole = true;
        return aside;
    }
    // Keeps only the outermost collected folders below aFolder. For example, with A and A/B both
    // collected, B's parent walk reaches A, so B is dropped and visiting A covers it.
    for (const std::size_t folder : collected) {
        const bool inAnother = std::any_of(collected.begin(), collected.end(), [&](std::size_t aOuter) {
            return aOuter != folder && InOrBelow(aIndex, folder, aOuter);
        });
        if (!inAnother && InOrBelow(aIndex, folder, aFolder))
            aside.Folders.push_back(folder);
    }
    for (const TCollectedItem& item : aCollected) {
        if (item.IsFolder)
            continue;
        // Files are kept only when below aFolder and outside every collected folder, whose visit
        // already takes them.
        const auto entry = EntryOf(aIndex, item.Path);
        if (entry && InOrBelow(aIndex, entry->first, aFolder) && !InOrBelowAny(aIndex, entry->first, collected))
            aside.Files.push_back(entry->second);
    }
    return aside;
}

TTypeTotals TypesLeftBelow(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh,
                           std::span<const TCollectedItem> aCollected)
{
    const TSetAside aside = SetAsideBelow(aIndex, aFolder, aCollected);
    // Everything below aFolder is collected, so the totals left are empty.
    if (aside.Whole)
        return {};
    // Starts from the full totals below aFolder and removes each set-aside regular file under its
    // extension. Both sides use aWeigh, so what is removed matches what was added.
    TTypeTotals totals = TypesBelow(aIndex, aFolder, aWeigh);
    VisitSetAsideFiles(aIndex, aWeigh, aside, [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aBytes) {
        totals.Remove(ExtensionOf(aBlock.Name(aAt)), aBytes);
    });
    return totals;
}

TAgeTotals AgesLeftBelow(const TFileIndex& aIndex, std::size_t aFolder, std::int64_t aNow, TWeigh aWeigh,
                         std::span<const TCollectedItem> aCollected)
{
    const TSetAside aside = SetAsideBelow(aIndex, aFolder, aCollected);
    // Empty age totals, still built around aNow like those AgesBelow returns.
    if (aside.Whole)
        return TAgeTotals(aNow);
    TAgeTotals totals = AgesBelow(aIndex, aFolder, aNow, aWeigh);
    VisitSetAsideFiles(aIndex, aWeigh, aside, [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aBytes) {
        // Each set-aside file is taken out of the age bucket of its modification time.
        totals.Remove(aBlock.Modified(aAt), aBytes);
    });
    return totals;
}

TFindTally SetAsideTally(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh,
                         std::span<const TCollectedItem> aCollected, const TFileFilter& aFilter)
{
    TFindTally tally;
    TSetAside aside = SetAsideBelow(aIndex, aFolder, aCollected);
    if (aside.Whole)
        aside = TSetAside{false, {aFolder}, {}};
    VisitSetAside(aIndex, aWeigh, aside, [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aWeight) {
        const bool regular = aBlock.Kind(aAt) == TEntryKind::ekFile;
        // Entries that are not regular files are offered with an empty name, so the filter judges
        // them only by weight and modification time.
        if (aFilter.Accepts(aWeight, aBlock.Modified(aAt), regular ? aBlock.Name(aAt) : std::string_view())) {
            ++tally.Count;
            tally.Bytes += aWeight;
        }
    });
    return tally;
}
