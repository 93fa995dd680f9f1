// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder-walk backends share beyond the threads (WalkThreads.h): the walk's result made
// from a backend's own folder records, and the lexical parent of a folder key. Backends: linux/,
// windows/.
#pragma once

#include "platform/FolderWalk.h"

#include <cstddef>
#include <string>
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

// The lexical parent of folder key aKey, whose first aRootLength characters are its root (the
// key of the drive or file system root, which ends there or with aSeparator): aKey cut before its
// last aSeparator, the root at least. Empty for the root itself and for a key without a separator.
std::string ParentKeyOf(const std::string& aKey, std::size_t aRootLength, char aSeparator);
