// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkShared.h"
#include "platform/WalkThreads.h"

#include <gtest/gtest.h>

#include <deque>

TEST(WalkShared, TakeWalkFoldersKeepsTheOrderAndMovesTheNamesOut)
{
    // A local node type carrying the fields these two Take functions are handed here; by default
    // each node is listed, kept in, and owns 4096 bytes of size and 8192 allocated.
    struct TNode {
        int FParent;
        std::string FName;
        std::int64_t FBytes;
        bool FCounted;
        std::int64_t FOwnSize = 4096;
        std::int64_t FOwnAllocated = 8192;
        TFolderState FState = TFolderState::fsListed;
        bool FLeftOut = false;
    };
    // A chain of three nodes: root, then sub under it, then deeper under sub. The root's parent is
    // -1, which the lambda below turns into kNoParent.
    std::deque<TNode> nodes{{-1, "", 5, true}, {0, "sub", 0, false}, {1, "deeper", 7, true}};
    // Only sub is on another mount and only deeper is left out, so the facts checks can tell one
    // node's values from another's.
    nodes[1].FState = TFolderState::fsOtherMount;
    nodes[2].FLeftOut = true;
    // The parent index comes from this lambda rather than from FParent directly; a negative parent
    // means none.
    const std::vector<TWalkFolder> folders = TakeWalkFolders(nodes, [](const TNode& aNode) {
        return aNode.FParent < 0 ? TWalkFolder::kNoParent : static_cast<std::size_t>(aNode.FParent);
    });
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].FParent, TWalkFolder::kNoParent);
    EXPECT_EQ(folders[2].FParent, 1u);
    EXPECT_EQ(folders[2].FName, "deeper");
    EXPECT_EQ(folders[1].FBytes, 0);
    EXPECT_FALSE(folders[1].FCounted);
    EXPECT_TRUE(folders[2].FCounted);
    // The facts are taken after the names were moved out, and state, allocated size and the
    // left-out flag still come through.
    const std::vector<TWalkFolderFacts> facts = TakeWalkFolderFacts(nodes);
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[1].State, TFolderState::fsOtherMount);
    EXPECT_EQ(facts[2].Allocated, 8192);
    EXPECT_TRUE(facts[2].LeftOut);
    EXPECT_FALSE(facts[1].LeftOut);
    EXPECT_TRUE(nodes[2].FName.empty()) << "moved out";
}

// Only the range is checked, not a fixed count.
TEST(WalkShared, DefaultThreadsAreTwoToEight)
{
    const unsigned threads = DefaultWalkThreads();
    EXPECT_GE(threads, 2u);
    EXPECT_LE(threads, 8u);
}
