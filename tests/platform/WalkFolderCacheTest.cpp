// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a Linux walk keeps open, without a walk: a small tree in a temporary folder, nodes
// made as the walk makes them, and the folder each opening ends up in, checked by inode.
#include "platform/linux/WalkFolderCache.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TTempFolder;

std::uint64_t InodeOf(const std::string& aPath)
{
    struct stat st {};
    return ::lstat(aPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::uint64_t InodeOf(int aFd)
{
    struct stat st {};
    return aFd >= 0 && ::fstat(aFd, &st) == 0 ? st.st_ino : 0;
}

// A temporary tree with the given folders, a cache that started at its top, and the walk's nodes.
class TCacheTree {
public:
    TCacheTree(std::initializer_list<const char*> aFolders, unsigned aMaxOpen = 8)
        : FCache(FLock, FBudget, aMaxOpen, FStopped)
    {
        MakeFolders(aFolders);
        const int fd = ::open(FTemp.Path().c_str(), TWalkFolderCache::kDirFlags);
        FCache.Start(FNodes.emplace_back(), fd, IdentityOf(fd));
    }
    ~TCacheTree()
    {
        std::lock_guard lock(FLock);
        for (TWalkNode& node : FNodes)
            if (node.FFd >= 0)
                FCache.CloseKept(node);
    }

    void MakeFolders(std::initializer_list<const char*> aFolders)
    {
        for (const char* path : aFolders)
            ASSERT_EQ(::mkdir((FTemp / path).c_str(), 0755), 0) << path;
    }
    std::string operator/(const char* aRelative) const { return FTemp / aRelative; }

    TWalkNode& Root() { return FNodes.front(); }

    // A folder found in aParent's listing, still to be opened (counted in aParent.FUsers by the
    // caller, as the walk does when it hands the listing over).
    TWalkNode& Found(TWalkNode& aParent, const std::string& aName)
    {
        TWalkNode& node = FNodes.emplace_back();
        node.FParent = &aParent;
        node.FIndex = FNodes.size() - 1;
        node.FName = aName;
        return node;
    }

    // Opens aNode as the walk does and settles the opening; the descriptor (the caller's), or -1.
    // The node's inode is recorded as the walk records it.
    int Open(TWalkNode& aNode)
    {
        TWalkOpening opening;
        opening.FNode = &aNode;
        {
            std::lock_guard lock(FLock);
            FCache.Prepare(opening);
        }
        int error = 0;
        const int fd = FCache.Open(opening, error);
        std::lock_guard lock(FLock);
        if (opening.FPending)
            FCache.Settle(opening, -1);
        aNode.FInode = InodeOf(fd);
        return fd;
    }

    // Hands aFd, aNode's, over as the walk does once aNode is listed with aSubFolders sub-folders.
    void Listed(TWalkNode& aNode, int aFd, int aSubFolders)
    {
        std::lock_guard lock(FLock);
        aNode.FUsers = aSubFolders;
        FCache.KeepListed(aNode, aFd);
    }

    // Closed to save descriptors.
    void Evict(TWalkNode& aNode)
    {
        std::lock_guard lock(FLock);
        FCache.CloseKept(aNode);
    }

    void Leave(TWalkNode& aNode, int aFd)
    {
        std::lock_guard lock(FLock);
        FCache.CloseLeaving(aNode, aFd);
    }

    std::mutex FLock;
    TDescriptorBudget FBudget{64};

private:
    TTempFolder FTemp;
    std::atomic<bool> FStopped{false};
    TWalkFolderCache FCache;
    std::deque<TWalkNode> FNodes;
};

// The start, then a with sub-folders b, x and y, and b with one sub-folder: as the walk has them
// after listing a and b, with a closed to save descriptors (b, kept open, is the way back).
struct TWayBack {
    TWalkNode& FA;
    TWalkNode& FB;
};

TWayBack ListAAndBThenCloseA(TCacheTree& aTree)
{
    aTree.Root().FUsers = 1;
    TWalkNode& a = aTree.Found(aTree.Root(), "a");
    aTree.Listed(a, aTree.Open(a), 3);
    TWalkNode& b = aTree.Found(a, "b");
    aTree.Listed(b, aTree.Open(b), 1);
    EXPECT_EQ(a.FKeptChild, &b);
    aTree.Evict(a);
    return {a, b};
}

} // namespace

TEST(WalkFolderCache, FolderIsOpenedFromItsOpenParentWhichClosesWithItsLastSubFolder)
{
    TCacheTree tree({"a", "a/x", "a/y"});
    tree.Root().FUsers = 1;
    TWalkNode& a = tree.Found(tree.Root(), "a");
    tree.Listed(a, tree.Open(a), 2);
    EXPECT_EQ(InodeOf(a.FFd), InodeOf(tree / "a"));
    const int x = tree.Open(tree.Found(a, "x"));
    EXPECT_EQ(InodeOf(x), InodeOf(tree / "a/x"));
    EXPECT_GE(a.FFd, 0) << "y is still to be opened through it";
    const int y = tree.Open(tree.Found(a, "y"));
    EXPECT_EQ(InodeOf(y), InodeOf(tree / "a/y"));
    EXPECT_EQ(a.FFd, -1);
    EXPECT_EQ(InodeOf(tree.Root().FFd), InodeOf(tree / "")) << "the start stays open";
    ::close(x);
    ::close(y);
}

TEST(WalkFolderCache, ClosedParentIsFoundAgainThroughDotDotFromTheDescendantKeptOpen)
{
    TCacheTree tree({"a", "a/b", "a/b/c", "a/x", "a/y"});
    const TWayBack way = ListAAndBThenCloseA(tree);
    ASSERT_EQ(way.FA.FFd, -1);
    const int x = tree.Open(tree.Found(way.FA, "x"));
    EXPECT_EQ(InodeOf(x), InodeOf(tree / "a/x"));
    EXPECT_EQ(InodeOf(way.FA.FFd), InodeOf(tree / "a")) << "a is kept again for y";
    const int y = tree.Open(tree.Found(way.FA, "y"));
    EXPECT_EQ(InodeOf(y), InodeOf(tree / "a/y"));
    ::close(x);
    ::close(y);
}

// Between the visits the tree changes: ".." is followed only to the folder the walk found there
// (same inode), wherever it is now; else the cache goes down by names from the start, to whatever
// holds the name now.
TEST(WalkFolderCache, TreeChangedBetweenVisits)
{
    struct TCase {
        const char* FName;
        const char* FFrom; // moved before the second visit
        const char* FTo;
        bool FNewA;          // a new folder "a" (with an "x") then takes the old one's place
        const char* FFoundA; // where a is found again, and x in it
    };
    const TCase cases[] = {
        // ".." from b now leads to "other": refused, and a is found by its name.
        {"the descendant kept open moved elsewhere", "a/b", "other/b", false, "a"},
        // ".." from b still leads to the a the walk found, not to the new one of the same name.
        {"the parent renamed away and replaced", "a", "old-a", true, "old-a"},
        // Nothing leads back to the old a: the new one holds the name.
        {"the parent and its open descendant moved out of reach", "a", "other/a", true, "a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TCacheTree tree({"a", "a/b", "a/b/c", "a/x", "a/y", "other"});
        const TWayBack way = ListAAndBThenCloseA(tree);
        ASSERT_EQ(::rename((tree / c.FFrom).c_str(), (tree / c.FTo).c_str()), 0);
        if (c.FNewA)
            tree.MakeFolders({"a", "a/x"});
        if (std::string(c.FTo) == "other/a")
            tree.Evict(way.FB); // no way back: the kept descendant is gone too
        const int x = tree.Open(tree.Found(way.FA, "x"));
        EXPECT_EQ(InodeOf(x), InodeOf(tree / (std::string(c.FFoundA) + "/x").c_str()));
        EXPECT_EQ(InodeOf(way.FA.FFd), InodeOf(tree / c.FFoundA)) << "kept again for y";
        ::close(x);
    }
}

// When the last sub-folder of b is done, the nearest ancestor that still has sub-folders to open
// and was closed (a) is reopened from b through "..", unless b no longer lies in it.
TEST(WalkFolderCache, LeavingAFolderReopensTheClosedAncestorStillNeededUnlessMovedAway)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "b moved elsewhere" : "tree unchanged");
        TCacheTree tree({"a", "a/b", "a/x", "other"});
        TWalkNode& a = tree.Found(tree.Root(), "a");
        a.FInode = InodeOf(tree / "a");
        a.FUsers = 1; // x is still to be opened in it
        TWalkNode& b = tree.Found(a, "b");
        const int bFd = ::open((tree / "a/b").c_str(), TWalkFolderCache::kDirFlags);
        if (moved) {
            ASSERT_EQ(::rename((tree / "a/b").c_str(), (tree / "other/b").c_str()), 0);
        }
        tree.Leave(b, bFd);
        EXPECT_EQ(InodeOf(a.FFd), moved ? 0 : a.FInode);
    }
}

// With room for one folder, keeping another closes the least recently used one, unless a thread is
// opening something through it right now; every place taken in the shared budget is given back.
TEST(WalkFolderCache, KeepsNoMoreFoldersThanAllowedAndGivesThePlacesBack)
{
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "the first one pinned" : "the first one free");
        TCacheTree tree({"a", "b"}, 1);
        tree.Root().FUsers = 2;
        TWalkNode& a = tree.Found(tree.Root(), "a");
        TWalkNode& b = tree.Found(tree.Root(), "b");
        tree.Listed(a, tree.Open(a), 1);
        ASSERT_GE(a.FFd, 0);
        a.FPins = pinned ? 1 : 0;
        tree.Listed(b, tree.Open(b), 1);
        EXPECT_EQ(a.FFd >= 0, pinned);
        EXPECT_EQ(b.FFd >= 0, !pinned);
        a.FPins = 0;
        for (TWalkNode* node : {&a, &b})
            if (node->FFd >= 0)
                tree.Evict(*node);
        int places = 0;
        while (places <= 64 && tree.FBudget.TakeKept())
            ++places;
        EXPECT_EQ(places, 64);
    }
}
