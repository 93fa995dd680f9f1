// SPDX-License-Identifier: GPL-3.0-or-later
// The folder totals of a scan with one folder walked again (TScanner::Refresh): a copy of the old
// tree in which the folder's entries are replaced by the fresh walk's and its ancestors' totals
// change by the difference.
#include "engine/scan/Scanner.h"

#include "platform/MathUtil.h"
#include "platform/Platform.h"

bool NamesBelowStart(std::string_view aStartKey, std::string_view aKey, std::vector<std::string_view>& aNames)
{
    aNames.clear();
    if (aKey == aStartKey)
        return !aStartKey.empty();
    if (aStartKey.empty() || !aKey.starts_with(aStartKey))
        return false;
    std::string_view rest = aKey.substr(aStartKey.size());
    if (aStartKey.back() != kPathDelim) {
        if (rest.front() != kPathDelim)
            return false; // "/a/bc" does not lie below "/a/b"
        rest.remove_prefix(1);
    }
    for (;;) {
        const std::size_t end = rest.find(kPathDelim);
        const std::string_view name = rest.substr(0, end);
        if (name.empty() || name == "." || name == "..")
            return false; // not a key: keys hold neither
        aNames.push_back(name);
        if (end == std::string_view::npos)
            return true;
        rest.remove_prefix(end + 1);
    }
}

// The old entries from the start down to the folder of aNames, as far as they go: its ancestors,
// and the folder's own entry where it had one (else kNone). TEntries: the tree's entries.
struct TOldChain {
    std::vector<std::uint32_t> Ancestors;
    std::uint32_t Folder = TFolderTree::kNoParent;
};

template <typename TEntries>
TOldChain OldChainTo(const TEntries& aOld, const std::vector<std::string_view>& aNames)
{
    constexpr std::uint32_t kNone = TFolderTree::kNoParent;
    TOldChain chain;
    if (aOld.empty())
        return chain;
    chain.Ancestors.push_back(0);
    for (const std::string_view name : aNames) {
        std::uint32_t child = aOld[chain.Ancestors.back()].FFirstChild;
        while (child != kNone && aOld[child].FName != name)
            child = aOld[child].FNextSibling;
        if (child == kNone)
            return chain;
        chain.Ancestors.push_back(child);
    }
    chain.Folder = chain.Ancestors.back();
    chain.Ancestors.pop_back();
    return chain;
}

// An ancestor keeps its entry while something counted remains in it: files of its own, another
// sub-folder with a total, or the way down to the folder (aCountedBelow: the walk counted something).
template <typename TEntries>
std::vector<char> AncestorsToKeep(const TEntries& aOld, const TOldChain& aChain, bool aCountedBelow)
{
    constexpr std::uint32_t kNone = TFolderTree::kNoParent;
    const std::vector<std::uint32_t>& chain = aChain.Ancestors;
    std::vector<char> keep(chain.size());
    bool below = aCountedBelow;
    for (std::size_t j = chain.size(); j-- > 0;) {
        const auto& entry = aOld[chain[j]];
        const std::uint32_t way = j + 1 < chain.size() ? chain[j + 1] : aChain.Folder;
        bool others = entry.FOwnFiles;
        for (std::uint32_t child = entry.FFirstChild; !others && child != kNone; child = aOld[child].FNextSibling)
            others = child != way;
        keep[j] = others || below;
        below = keep[j];
    }
    return keep;
}

TFolderTree SpliceFolderTree(const TFolderTree& aOld, const std::string& aStartKey,
                             const std::vector<std::string>& aKeysAbove, std::string_view aFolderKey,
                             TFolderWalk& aWalk)
{
    using TEntry = TFolderTree::TEntry;
    constexpr std::uint32_t kNone = TFolderTree::kNone;
    std::vector<std::string_view> names;
    if (!NamesBelowStart(aStartKey, aFolderKey, names))
        return aOld;
    if (names.empty())
        return BuildFolderTree(aWalk, aStartKey, aKeysAbove);

    const TFolderTree::TWalkSums fresh = TFolderTree::SumWalk(aWalk);
    const std::int64_t freshTotal = fresh.Counted() ? fresh.FTotals[0] : 0;
    const std::vector<TEntry>& old = aOld.FEntries;

    const TOldChain oldChain = OldChainTo(old, names);
    const std::vector<std::uint32_t>& chain = oldChain.Ancestors;
    const std::uint32_t oldFolder = oldChain.Folder;
    // Totals are never negative, so the difference cannot overflow.
    const std::int64_t change = freshTotal - (oldFolder != kNone ? old[oldFolder].FTotal : 0);
    const std::vector<char> keep = AncestorsToKeep(old, oldChain, fresh.Counted());

    // The old entries in their order (each after its parent), without the folder's and without
    // the ancestors that lost their last counted file.
    enum : char { kCopy, kAncestor, kLeave };
    std::vector<char> role(old.size(), kCopy);
    for (std::size_t j = 0; j < chain.size(); ++j)
        role[chain[j]] = keep[j] ? kAncestor : kLeave;
    if (oldFolder != kNone)
        role[oldFolder] = kLeave;
    TFolderTree tree;
    tree.FStartKey = aStartKey;
    tree.FAbove = aKeysAbove;
    tree.FEntries.reserve(old.size() + fresh.FEntries + names.size());
    std::vector<std::uint32_t> entryOf(old.size(), kNone);
    for (std::uint32_t i = 0; i < old.size(); ++i) {
        const TEntry& entry = old[i];
        const bool parentLeft = entry.FParent != kNone && entryOf[entry.FParent] == kNone;
        if (role[i] == kLeave || parentLeft)
            continue; // the folder's sub-folders go with it
        const std::int64_t total = role[i] == kAncestor ? SaturatedAdd(entry.FTotal, change) : entry.FTotal;
        entryOf[i] =
            tree.AddEntry(entry.FParent == kNone ? kNone : entryOf[entry.FParent], entry.FName, total, entry.FOwnFiles);
    }

    if (fresh.Counted()) {
        // Folders on the way that had no total before (the start, when nothing was counted)
        // carry the walk's total; then the walk's own folders.
        std::uint32_t parent = chain.empty() ? kNone : entryOf[chain.back()];
        for (std::size_t level = chain.size(); level < names.size(); ++level)
            parent =
                tree.AddEntry(parent, level == 0 ? std::string() : std::string(names[level - 1]), freshTotal, false);
        tree.AddWalk(aWalk, fresh, parent, std::string(names.back()));
    }
    if (tree.FEntries.empty())
        return {};
    tree.Index();
    return tree;
}
