// SPDX-License-Identifier: GPL-3.0-or-later
// Folder trees for the history tests, made without touching the disk.
#pragma once

#include "engine/scan/Scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace historytest {

// A tree below aStartKey of aFolders folders in a fan of aFanOut, named "dNNN", with totals that
// follow from aSeed; aKeysAbove the keys that carry the start's total.
inline TFolderTree SyntheticTree(const std::string& aStartKey, std::size_t aFolders, std::size_t aFanOut = 8,
                                 std::uint64_t aSeed = 1, std::vector<std::string> aKeysAbove = {})
{
    std::vector<TFolderTree::TEntryRecord> entries(aFolders);
    std::vector<std::int64_t> own(aFolders);
    for (std::size_t i = 0; i < aFolders; ++i) {
        entries[i].Parent = i == 0 ? TFolderTree::kNoParent : static_cast<std::uint32_t>((i - 1) / aFanOut);
        entries[i].Name = i == 0 ? std::string() : "d" + std::to_string(i);
        own[i] = static_cast<std::int64_t>((i * 2654435761u + aSeed * 40503u) % 100000 + 1);
        entries[i].OwnFiles = true;
    }
    // Totals bottom-up, as a scan sums them.
    std::vector<std::int64_t> totals = own;
    for (std::size_t i = aFolders; i-- > 1;)
        totals[entries[i].Parent] += totals[i];
    for (std::size_t i = 0; i < aFolders; ++i)
        entries[i].Total = totals[i];
    std::optional<TFolderTree> tree = TFolderTree::FromEntries(aStartKey, std::move(aKeysAbove), std::move(entries));
    EXPECT_TRUE(tree.has_value());
    return tree ? std::move(*tree) : TFolderTree();
}

} // namespace historytest
