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

// aNode's path below the start into aOut (empty for the start), names joined by kPathDelim. A
// node has FName; aParentOf(node) gives a pointer to its parent, nullptr for the start. aOut's
// room is reused, so that a thread that asks often allocates only while its paths grow.
template <typename TNode, typename TParentOf>
void WriteRelativePath(const TNode* aNode, TParentOf aParentOf, std::string& aOut)
{
    std::size_t length = 0;
    for (const TNode* node = aNode; aParentOf(*node); node = aParentOf(*node))
        length += node->FName.size() + 1;
    aOut.resize(length > 0 ? length - 1 : 0);
    std::size_t end = aOut.size();
    for (const TNode* node = aNode; aParentOf(*node); node = aParentOf(*node)) {
        end -= node->FName.size();
        std::memcpy(aOut.data() + end, node->FName.data(), node->FName.size());
        if (end > 0)
            aOut[--end] = kPathDelim;
    }
}

// The biggest files one walking thread met: at most aKeep, in a heap whose front is the least of
// them, so that most files cost one comparison with the front and no allocation (a kept name
// reuses the room of the one it replaces). Files rank by size, biggest first, then by the byte
// order of their paths below the start, so that the threads' heaps merged give the same list
// however the files were shared out. TNode is the backend's folder record (FName); aParentOf, as
// for WriteRelativePath, is needed only to tell equal sizes apart.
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
    bool Ahead(std::int64_t aSizeA, const TNode* aFolderA, std::string_view aNameA, std::int64_t aSizeB,
               const TNode* aFolderB, std::string_view aNameB, TParentOf aParentOf)
    {
        if (aSizeA != aSizeB)
            return aSizeA > aSizeB;
        if (aFolderA == aFolderB)
            return aNameA < aNameB;
        WriteRelativePath(aFolderA, aParentOf, FPathA);
        WriteRelativePath(aFolderB, aParentOf, FPathB);
        if (!FPathA.empty())
            FPathA += kPathDelim;
        if (!FPathB.empty())
            FPathB += kPathDelim;
        FPathA.append(aNameA);
        FPathB.append(aNameB);
        return FPathA < FPathB;
    }

    std::size_t FKeep;
    std::vector<TEntry> FEntries;
    std::string FPathA; // room for the paths of two files of equal size
    std::string FPathB;
};

// The walk's biggest files from what its threads kept (aFiles, with folder indexes into
// aFolders): at most aKeep, biggest first, equal sizes in the byte order of their paths.
inline std::vector<TWalkFile> MergeLargestFiles(std::vector<TWalkFile> aFiles, const std::vector<TWalkFolder>& aFolders,
                                                std::size_t aKeep)
{
    // Each file's path below the start, built once: a few thousand at most.
    std::vector<std::pair<std::string, std::size_t>> paths;
    paths.reserve(aFiles.size());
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
        paths.emplace_back(std::move(path), i);
    }
    const auto ahead = [&aFiles](const auto& a, const auto& b) {
        const std::int64_t sizeA = aFiles[a.second].FSize;
        const std::int64_t sizeB = aFiles[b.second].FSize;
        return sizeA != sizeB ? sizeA > sizeB : a.first < b.first;
    };
    const std::size_t kept = std::min(aKeep, paths.size());
    std::partial_sort(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(kept), paths.end(), ahead);
    std::vector<TWalkFile> merged;
    merged.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        merged.push_back(std::move(aFiles[paths[i].second]));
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
