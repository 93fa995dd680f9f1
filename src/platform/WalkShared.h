// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder-walk backends share beyond the threads (WalkThreads.h): the walk's result made
// from a backend's own folder records, and the biggest files each thread keeps. (The parent of a
// folder key is PathUtil's ParentFolderOf.) Backends: linux/, windows/.
#pragma once

#include "platform/FolderWalk.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The folders of a finished walk, in the order of aNodes (each after its parent). A node has
// FName (moved out), FBytes and FCounted; aParentOf(node) gives the index of its parent, or
// TWalkFolder::kNoParent for the start.
template <typename TNodes, typename TParentOf>
std::vector<TWalkFolder> TakeWalkFolders(TNodes& aNodes, TParentOf aParentOf)
{
    std::vector<TWalkFolder> folders;
    folders.reserve(aNodes.size());
    for (auto& node : aNodes) {
        TWalkFolder& folder = folders.emplace_back();
        folder.FParent = aParentOf(node);
        folder.FName = std::move(node.FName);
        folder.FBytes = node.FBytes;
        folder.FCounted = node.FCounted;
    }
    return folders;
}

// The own facts of the folders of a finished walk, in the order of aNodes; a node has FOwnSize,
// FOwnAllocated, FState and FLeftOut.
template <typename TNodes>
std::vector<TWalkFolderFacts> TakeWalkFolderFacts(const TNodes& aNodes)
{
    std::vector<TWalkFolderFacts> facts;
    facts.reserve(aNodes.size());
    for (const auto& node : aNodes)
        facts.push_back({node.FOwnSize, node.FOwnAllocated, node.FState, false, node.FLeftOut});
    return facts;
}

// Whether the path that goes on below a folder named aA ("aA/...") comes before the one below its
// sibling aB in byte order: the names decide, and where one is the start of the other, the
// separator that follows it.
inline bool NameAheadInPath(std::string_view aA, std::string_view aB)
{
    const std::size_t common = std::min(aA.size(), aB.size());
    if (const int order = aA.substr(0, common).compare(aB.substr(0, common)); order != 0)
        return order < 0;
    const auto delim = static_cast<unsigned char>(kPathDelim);
    if (aA.size() < aB.size())
        return delim < static_cast<unsigned char>(aB[common]);
    if (aB.size() < aA.size())
        return static_cast<unsigned char>(aA[common]) < delim;
    return false;
}

// The biggest files one walking thread met: at most aKeep, in a heap whose front is the least of
// them, so that most files cost one comparison with the front and no allocation (a kept name
// reuses the room of the one it replaces). Files rank by size, biggest first; equal sizes nearer
// the start first (fewer folders down), then in the byte order of their paths below the start, so
// that the threads' heaps merged give the same list however the files were shared out. Telling
// equal sizes apart never builds a path: files of one depth in different folders climb, side by
// side, to the two sibling folders their paths part at. TNode is the backend's folder record
// (FName, FDepth); aParentOf gives a pointer to a node's parent, nullptr for the start.
template <typename TNode>
class TLargestFilesHeap {
public:
    struct TEntry {
        std::int64_t FSize = 0;
        const TNode* FFolder = nullptr;
        std::string FName;
    };

    explicit TLargestFilesHeap(std::size_t aKeep = 0) : FKeep(aKeep) {}

    // Whether a file of aSize may get in: the cheap test before its name is looked at.
    bool Wants(std::int64_t aSize) const
    {
        return FEntries.size() < FKeep || (FKeep > 0 && aSize >= FEntries.front().FSize);
    }

    template <typename TParentOf>
    void Offer(std::int64_t aSize, const TNode* aFolder, std::string_view aName, TParentOf aParentOf)
    {
        // The heap's order puts the file that every other one ranks ahead of at the front.
        const auto ahead = [&](const TEntry& a, const TEntry& b) {
            return Ahead(a.FSize, a.FFolder, a.FName, b.FSize, b.FFolder, b.FName, aParentOf);
        };
        if (FEntries.size() < FKeep) {
            FEntries.push_back({aSize, aFolder, std::string(aName)});
            std::push_heap(FEntries.begin(), FEntries.end(), ahead);
            return;
        }
        if (FKeep == 0)
            return;
        const TEntry& least = FEntries.front();
        if (!Ahead(aSize, aFolder, aName, least.FSize, least.FFolder, least.FName, aParentOf))
            return;
        std::pop_heap(FEntries.begin(), FEntries.end(), ahead);
        TEntry& entry = FEntries.back();
        entry.FSize = aSize;
        entry.FFolder = aFolder;
        entry.FName.assign(aName);
        std::push_heap(FEntries.begin(), FEntries.end(), ahead);
    }

    // What it holds, in no particular order.
    std::vector<TEntry>& Entries() { return FEntries; }

private:
    // Whether file a ranks ahead of file b.
    template <typename TParentOf>
    static bool Ahead(std::int64_t aSizeA, const TNode* aFolderA, std::string_view aNameA, std::int64_t aSizeB,
                      const TNode* aFolderB, std::string_view aNameB, TParentOf aParentOf)
    {
        if (aSizeA != aSizeB)
            return aSizeA > aSizeB;
        if (aFolderA->FDepth != aFolderB->FDepth)
            return aFolderA->FDepth < aFolderB->FDepth;
        if (aFolderA == aFolderB)
            return aNameA < aNameB;
        // One depth, two folders (neither is the start): their paths part at two siblings.
        const TNode* a = aFolderA;
        const TNode* b = aFolderB;
        while (aParentOf(*a) != aParentOf(*b)) {
            a = aParentOf(*a);
            b = aParentOf(*b);
        }
        return NameAheadInPath(a->FName, b->FName);
    }

    std::size_t FKeep;
    std::vector<TEntry> FEntries;
};

// The walk's biggest files from what its threads kept (aFiles, with folder indexes into
// aFolders): at most aKeep, in TLargestFilesHeap's order (biggest first; equal sizes nearer the
// start first, then in the byte order of their paths).
inline std::vector<TWalkFile> MergeLargestFiles(std::vector<TWalkFile> aFiles, const std::vector<TWalkFolder>& aFolders,
                                                std::size_t aKeep)
{
    // Each file's depth and path below the start, built once: a few thousand at most.
    struct TRanked {
        std::size_t Depth = 0;
        std::string Path;
        std::size_t File = 0;
    };
    std::vector<TRanked> ranked;
    ranked.reserve(aFiles.size());
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < aFiles.size(); ++i) {
        std::string path;
        chain.clear();
        for (std::size_t folder = aFiles[i].FFolder; folder != 0 && folder < aFolders.size();
             folder = aFolders[folder].FParent)
            chain.push_back(folder);
        for (std::size_t j = chain.size(); j-- > 0;) {
            path += aFolders[chain[j]].FName;
            path += kPathDelim;
        }
        path += aFiles[i].FName;
        ranked.push_back({chain.size(), std::move(path), i});
    }
    const auto ahead = [&aFiles](const TRanked& a, const TRanked& b) {
        const std::int64_t sizeA = aFiles[a.File].FSize;
        const std::int64_t sizeB = aFiles[b.File].FSize;
        if (sizeA != sizeB)
            return sizeA > sizeB;
        return a.Depth != b.Depth ? a.Depth < b.Depth : a.Path < b.Path;
    };
    const std::size_t kept = std::min(aKeep, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), ahead);
    std::vector<TWalkFile> merged;
    merged.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        merged.push_back(std::move(aFiles[ranked[i].File]));
    return merged;
}

// Every thread's kept files, as the walk's records: aIndexOf(node) gives a folder's index in the
// walk's result.
template <typename TNode, typename TIndexOf>
std::vector<TWalkFile> TakeLargestFiles(std::vector<TLargestFilesHeap<TNode>>& aHeaps, TIndexOf aIndexOf)
{
    std::vector<TWalkFile> files;
    for (TLargestFilesHeap<TNode>& heap : aHeaps)
        for (auto& entry : heap.Entries())
            files.push_back({aIndexOf(*entry.FFolder), std::move(entry.FName), entry.FSize});
    return files;
}
