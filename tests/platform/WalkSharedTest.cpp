// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkShared.h"
#include "platform/WalkThreads.h"

#include <gtest/gtest.h>

#include <deque>

TEST(WalkShared, ParentKeyOfCutsAtTheLastSeparatorAndKeepsTheRoot)
{
    struct TCase {
        const char* FKey;
        std::size_t FRoot;
        char FSeparator;
        const char* FParent;
    };
    const TCase cases[] = {
        {"/a/b/c", 1, '/', "/a/b"},
        {"/a", 1, '/', "/"},
        {"/", 1, '/', ""},
        {"a/b", 1, '/', "a"},
        {"a", 1, '/', ""},
        {"\\\\?\\C:\\a\\b", 7, '\\', "\\\\?\\C:\\a"},
        {"\\\\?\\C:\\a", 7, '\\', "\\\\?\\C:\\"},
        {"\\\\?\\C:", 6, '\\', ""},
        {"\\\\?\\UNC\\server\\share\\x", 21, '\\', "\\\\?\\UNC\\server\\share\\"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParentKeyOf(c.FKey, c.FRoot, c.FSeparator), c.FParent) << c.FKey;
}

TEST(WalkShared, TakeWalkFoldersKeepsTheOrderAndMovesTheNamesOut)
{
    struct TNode {
        int FParent;
        std::string FName;
        std::int64_t FBytes;
        bool FCounted;
    };
    std::deque<TNode> nodes{{-1, "", 5, true}, {0, "sub", 0, false}, {1, "deeper", 7, true}};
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
    EXPECT_TRUE(nodes[2].FName.empty()) << "moved out";
}

TEST(WalkShared, DefaultThreadsAreTwoToEight)
{
    const unsigned threads = DefaultWalkThreads();
    EXPECT_GE(threads, 2u);
    EXPECT_LE(threads, 8u);
}
