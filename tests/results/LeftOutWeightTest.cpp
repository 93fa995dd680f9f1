// SPDX-License-Identifier: GPL-3.0-or-later
// What a deletion of a collected folder takes that the scan's rules left out: found in the scan's
// record, weighed on the disk, and then deleted, byte for byte. The trees are the test's own; the
// link that stands for "outside" leads to a decoy folder inside them, compared before and after,
// and the program runs under an alarm.
#include "engine/results/LeftOutWeight.h"
#include "engine/results/DeleteWorker.h"
#include "engine/scan/FileIndex.h"
#include "engine/scan/Scanner.h"
#include "support/TempFolder.h"
#include "support/TestAlarm.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using testsupport::Snapshot;
using testsupport::TTempFolder;

namespace {

void Put(const std::string& aPath, std::size_t aBytes, char aFill = 'x')
{
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    testsupport::WriteFile(aPath, std::string(aBytes, aFill));
}

// A project as a user keeps one: its sources, a repository, a build cache, a disk image, and a
// link to a folder elsewhere (the decoy) that no deletion may touch.
struct TProject {
    TTempFolder Temp{"quarvel-leftout"};
    std::string Root = Temp.Path() + "/project";
    std::string Decoy = Temp.Path() + "/decoy";
    TProject()
    {
        Put(Root + "/src/main.c", 2'000);
        Put(Root + "/.git/objects/pack.bin", 50'000);
        Put(Root + "/.git/HEAD", 23);
        testsupport::WriteFile(Root + "/build-cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55");
        Put(Root + "/build-cache/obj/a.o", 30'000);
        Put(Root + "/disk.iso", 40'000);
        Put(Root + "/src/old.iso", 7'000);
        Put(Decoy + "/keep.bin", 7'777);
        std::filesystem::create_directory_symlink(Decoy, Root + "/src/outside");
    }
};

struct TCase {
    const char* Name;
    std::vector<TScanRule> Rules;
    std::int64_t LeftOut; // bytes of regular files that the rules leave out below the project
    std::vector<std::string> Names;
};

std::vector<TCase> Cases()
{
    const TScanRule hidden{TScanRuleKind::rkHidden, {}, true};
    const TScanRule cache{TScanRuleKind::rkCacheTag, {}, true};
    const TScanRule iso{TScanRuleKind::rkPattern, "*.iso", true};
    const TScanRule path{TScanRuleKind::rkPattern, "project/.git", true};
    return {
        {"none", {}, 0, {}},
        {"hidden", {hidden}, 50'023, {".git"}},
        {"cache", {cache}, 30'043, {"build-cache"}},
        {"pattern", {iso}, 47'000, {"disk.iso", "old.iso"}},
        {"path", {path}, 50'023, {".git"}},
        {"all", {hidden, cache, iso}, 127'066, {".git", "build-cache", "disk.iso", "old.iso"}},
    };
}

std::shared_ptr<TScanner> ScanWith(const std::string& aRoot, const std::vector<TScanRule>& aRules)
{
    TScanRules rules;
    for (const TScanRule& rule : aRules)
        rules.Add(rule);
    auto scanner = TScanner::Create();
    scanner->SetRules(rules);
    scanner->Scan(aRoot, 0);
    EXPECT_TRUE(scanner->Wait());
    return scanner;
}

TEST(LeftOutWeight, EachKindOfRuleIsWeighedAsTheDeletionThenRemovesIt)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TProject project;
        const auto decoy = Snapshot(project.Decoy);
        const auto scanner = ScanWith(project.Root, c.Rules);
        ASSERT_TRUE(scanner->Files());
        const std::int64_t counted = scanner->FolderSize(project.Root).value_or(-1);
        const std::vector<TDeleteItem> items{{project.Root, true, counted}};

        const std::vector<TLeftOutPlace> places = LeftOutPlaces(*scanner->Files(), items);
        const std::atomic<bool> stop{false};
        const TLeftOutWeight weight = WeighLeftOut(places, items.size(), TWeigh::wLength, stop);
        EXPECT_EQ(weight.Bytes, c.LeftOut);
        EXPECT_EQ(weight.ByItem, std::vector<std::int64_t>{c.LeftOut});
        EXPECT_FALSE(weight.Stopped);
        // The names said, each once, the first few of them.
        EXPECT_EQ(weight.Names.size(), std::min(c.Names.size(), kMaxLeftOutNames));
        for (const std::string& name : weight.Names)
            EXPECT_NE(std::find(c.Names.begin(), c.Names.end(), name), c.Names.end()) << name;
        EXPECT_EQ(weight.MoreNames, c.Names.size() > kMaxLeftOutNames);

        // What the scan counted and what was weighed is what the deletion frees, to the byte.
        TDeleteWorker worker(items);
        worker.SetLogging(false);
        worker.DeleteItems();
        EXPECT_EQ(worker.Counters().FErrors, 0);
        EXPECT_EQ(worker.Counters().FBytes, counted + weight.Bytes);
        EXPECT_EQ(Snapshot(project.Decoy), decoy);
    }
}

TEST(LeftOutWeight, ItemsInsideACollectedFolderAndLeftOutItemsThemselves)
{
    TProject project;
    const auto scanner =
        ScanWith(project.Root, {{TScanRuleKind::rkHidden, {}, true}, {TScanRuleKind::rkPattern, "*.iso", true}});
    const TFileIndex& index = *scanner->Files();
    // The project and, inside it, its sources (whose old.iso the project's deletion takes): each
    // place once, under the outer folder. A left-out file collected by itself is its own place.
    const std::vector<TDeleteItem> nested{{project.Root + "/src", true, 2'000}, {project.Root, true, 2'000}};
    std::vector<std::string> paths;
    for (const TLeftOutPlace& place : LeftOutPlaces(index, nested)) {
        EXPECT_EQ(place.Item, 1U) << place.Path;
        paths.push_back(place.Path.substr(project.Root.size()));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/.git", "/disk.iso", "/src/old.iso"}));

    const std::vector<TDeleteItem> alone{{project.Root + "/.git", true, 0},
                                         {project.Root + "/disk.iso", false, 0},
                                         {project.Root + "/src/main.c", false, 2'000}};
    const std::vector<TLeftOutPlace> places = LeftOutPlaces(index, alone);
    ASSERT_EQ(places.size(), 2U);
    const std::atomic<bool> stop{false};
    const TLeftOutWeight weight = WeighLeftOut(places, alone.size(), TWeigh::wLength, stop);
    EXPECT_EQ(weight.ByItem, (std::vector<std::int64_t>{50'023, 40'000, 0}));
    EXPECT_EQ(weight.Files, 3U);
}

TEST(LeftOutWeight, AStopEndsTheWeighingWithPartialFigures)
{
    TProject project;
    const auto scanner = ScanWith(project.Root, {{TScanRuleKind::rkHidden, {}, true}});
    const std::vector<TDeleteItem> items{{project.Root, true, 0}};
    const std::atomic<bool> stop{true};
    const TLeftOutWeight weight = WeighLeftOut(LeftOutPlaces(*scanner->Files(), items), 1, TWeigh::wLength, stop);
    EXPECT_TRUE(weight.Stopped);
    EXPECT_EQ(weight.Bytes, 0);
}

} // namespace
