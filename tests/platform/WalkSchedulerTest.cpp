// SPDX-License-Identifier: GPL-3.0-or-later
// The threads of a Linux walk and the work they share, run directly on a small tree: every folder
// listed once, each after its parent, the files of a folder too large for one read sized in
// shares, the same result for any number of threads and folders kept open.
#include "platform/linux/WalkScheduler.h"
#include "scan/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

using scantest::MakeDirs;
using scantest::MakeFile;
using testsupport::TTempFolder;

// The files of "big" take several reads of a listing: its files are sized in shares.
constexpr int kBigFiles = 3000;

// a/b/c (files of 1, 10, 100 bytes), d (none), big (kBigFiles files of 1..kBigFiles bytes), and
// a link to a (a file of size 0).
void MakeTree(const TTempFolder& aTemp)
{
    MakeFile(aTemp.Fd(), "a/one", 1);
    MakeFile(aTemp.Fd(), "a/b/ten", 10);
    MakeFile(aTemp.Fd(), "a/b/c/hundred", 100);
    ::close(MakeDirs(aTemp.Fd(), "d"));
    ASSERT_EQ(::symlinkat("a", aTemp.Fd(), "link"), 0);
    for (int i = 1; i <= kBigFiles; ++i)
        MakeFile(aTemp.Fd(), "big/a-rather-long-file-name-to-fill-the-listing-" + std::to_string(i), i);
}

struct TRun {
    std::vector<TWalkFolder> FFolders;
    std::uint64_t FUnreadable = 0;
    std::uint64_t FOpens = 0;
    TWalkProgress::TCounts FCounts;
    std::vector<std::string> FHooked;
};

// Walks aTemp as given; every folder name is recorded before it is opened, and handed to aAlso.
TRun Walk(const TTempFolder& aTemp, TWalkOptions aOptions, bool aStopped = false, const TWalkHook& aAlso = {})
{
    TRun run;
    std::mutex hooked;
    aOptions.Hook = [&](const std::string& aName) {
        if (aAlso)
            aAlso(aName);
        std::lock_guard lock(hooked);
        run.FHooked.push_back(aName);
    };
    TDescriptorBudget budget(64);
    TWalkProgress progress;
    const std::atomic<bool> stopped{aStopped};
    {
        TWalkScheduler walk(aOptions, stopped, budget, progress, aTemp.Path());
        const int fd = ::open(aTemp.Path().c_str(), TWalkFolderCache::kDirFlags);
        TOwnFacts facts;
        walk.Run(fd, IdentityOf(fd, facts), facts, aOptions.Threads);
        run.FFolders = walk.TakeFolders();
        run.FUnreadable = walk.Unreadable();
        run.FOpens = walk.Opens();
        EXPECT_FALSE(walk.OutOfDescriptors());
    }
    run.FCounts = progress.Counts();
    return run;
}

// Path below the start -> bytes counted directly in it; checks that each comes after its parent.
std::map<std::string, std::int64_t> ByPath(const std::vector<TWalkFolder>& aFolders)
{
    std::map<std::string, std::int64_t> byPath;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < aFolders.size(); ++i) {
        const TWalkFolder& folder = aFolders[i];
        if (i == 0) {
            EXPECT_EQ(folder.FParent, TWalkFolder::kNoParent);
            paths.emplace_back(".");
        } else {
            EXPECT_LT(folder.FParent, i) << folder.FName;
            const std::string& parent = paths[folder.FParent];
            paths.push_back(parent == "." ? folder.FName : parent + "/" + folder.FName);
        }
        byPath[paths.back()] = folder.FBytes;
    }
    return byPath;
}

} // namespace

TEST(WalkScheduler, SameResultForAnyNumberOfThreadsAndFoldersKeptOpen)
{
    TTempFolder temp;
    MakeTree(temp);
    const std::int64_t bigBytes = std::int64_t{kBigFiles} * (kBigFiles + 1) / 2;
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{10}}) {
        std::map<std::string, std::int64_t> expected{{".", 0},       {"a", 1}, {"a/b", 10},
                                                     {"a/b/c", 100}, {"d", 0}, {"big", bigBytes}};
        if (limit == 10) {
            expected["a"] = 0;
            expected["a/b"] = 0;
            expected["big"] = bigBytes - 55;
        }
        for (const unsigned threads : {1u, 4u}) {
            for (const unsigned maxOpen : {1u, 128u}) {
                SCOPED_TRACE("limit " + std::to_string(limit) + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(maxOpen) + " open");
                const TRun run = Walk(temp, {.FileSizeLimit = limit, .Threads = threads, .MaxOpenFolders = maxOpen});
                EXPECT_EQ(ByPath(run.FFolders), expected);
                EXPECT_EQ(run.FUnreadable, 0u);
                EXPECT_GE(run.FOpens, 5u); // every folder below the start once at least
                std::vector<std::string> hooked = run.FHooked;
                std::sort(hooked.begin(), hooked.end());
                EXPECT_EQ(hooked, (std::vector<std::string>{"a", "b", "big", "c", "d"}));
                EXPECT_EQ(run.FCounts.FFolders, 6u);
                EXPECT_EQ(run.FCounts.FFiles, kBigFiles + 4u); // the link is a file
                EXPECT_EQ(run.FCounts.FBytes, expected["a"] + expected["a/b"] + 100 + expected["big"]);
            }
        }
    }
}

TEST(WalkScheduler, StopBeforeTheStartListsNothing)
{
    TTempFolder temp;
    MakeTree(temp);
    for (const unsigned threads : {1u, 3u}) {
        const TRun run = Walk(temp, {.Threads = threads}, true);
        ASSERT_EQ(run.FFolders.size(), 1u);
        EXPECT_EQ(run.FFolders[0].FBytes, 0);
        EXPECT_TRUE(run.FHooked.empty());
    }
}

TEST(WalkScheduler, FolderThatVanishesBeforeItIsOpenedCountsNothingAndIsNotUnreadable)
{
    TTempFolder temp;
    MakeTree(temp);
    const TRun run = Walk(temp, {.Threads = 1}, false, [&](const std::string& aName) {
        if (aName == "c")
            ::rename((temp / "a/b/c").c_str(), (temp / "moved-c").c_str());
    });
    const auto byPath = ByPath(run.FFolders);
    EXPECT_EQ(byPath.at("a/b/c"), 0);
    EXPECT_FALSE(byPath.contains("moved-c"));
    EXPECT_EQ(run.FUnreadable, 0u);
}
