// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder-walk backends share beyond the threads (WalkThreads.h): the walk's result made
// from a backend's own folder records. (The parent of a folder key is PathUtil's ParentFolderOf.)
// Backends: linux/, windows/.
#pragma once

#include "platform/FolderWalk.h"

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
