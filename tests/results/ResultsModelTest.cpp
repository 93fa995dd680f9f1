// SPDX-License-Identifier: GPL-3.0-or-later
// The results model on real scans of small temporary trees (sparse files of exact sizes).
#include "engine/results/ResultsModel.h"

#include "engine/history/ScanComparison.h"
#include "scan/TempTree.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using scantest::MakeFile;
using testsupport::RunUnprivileged;
using testsupport::TTempFolder;

namespace {

std::shared_ptr<const TScanner> ScanOf(const std::string& aPath, std::int64_t aLimit = 0)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, aLimit);
    EXPECT_TRUE(scanner->Wait()) << aPath;
    return scanner;
}

std::vector<std::int64_t> Values(const std::vector<TResultEntry>& aEntries)
{
    std::vector<std::int64_t> values;
    for (const TResultEntry& e : aEntries)
        values.push_back(e.Value);
    return values;
}

std::int64_t SumOf(const std::vector<TListedItem>& aItems)
{
    return std::accumulate(aItems.begin(), aItems.end(), std::int64_t{0},
                           [](std::int64_t aSum, const TListedItem& aItem) { return aSum + aItem.Size; });
}

struct TLevelCase {
    const char* Name;
    std::vector<std::int64_t> Subfolders; // one file of this size in each subfolder d0, d1, ...
    std::int64_t DirectFiles;             // bytes lying directly in the folder
    int Collected;                        // index of a collected subfolder, or -1
    std::vector<std::int64_t> Folders;    // the level's folder values, biggest first
    std::int64_t Remainder;               // 0: no remainder entry
};

} // namespace

TEST(ResultsModel, ExtractTopValuesTakingRules)
{
    const TLevelCase cases[] = {
        {"three subfolders, small rest", {50, 30, 20}, 10, -1, {50, 30, 20}, 0},
        {"fifth not above a sixth, remainder above", {400, 300, 200, 100, 90, 80}, 130, -1, {400, 300, 200, 100}, 300},
        {"fifth taken, sixth not", {100, 100, 100, 100, 80, 60}, 0, -1, {100, 100, 100, 100, 80}, 0},
        {"level full at six", {100, 100, 100, 100, 100, 100, 100}, 0, -1, {100, 100, 100, 100, 100, 100}, 0},
        {"files only", {}, 500, -1, {}, 500},
        // Collected items leave the chart, the remainder too: its list could not show them.
        {"collected subfolder is in no slice", {50, 30, 20}, 10, 0, {30, 20}, 0},
        {"collected subfolder, files make the remainder", {500, 30, 20}, 300, 0, {30, 20}, 300},
        {"collected subfolder, remainder too small", {500, 400, 300, 200, 10}, 0, 4, {500, 400, 300, 200}, 0},
    };
    for (const TLevelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder tree;
        for (std::size_t i = 0; i < c.Subfolders.size(); ++i)
            MakeFile(tree.Fd(), "d" + std::to_string(i) + "/f", c.Subfolders[i]);
        if (c.DirectFiles > 0)
            MakeFile(tree.Fd(), "direct", c.DirectFiles);

        TResultsModel model;
        model.SetScan(ScanOf(tree.Path()), tree.Path());
        if (c.Collected >= 0) {
            const TCollectedItem item{tree / ("d" + std::to_string(c.Collected)), c.Subfolders[c.Collected], true};
            ASSERT_TRUE(model.Collect(item));
        }
        model.ExtractTopValues(tree.Path());

        std::vector<TResultEntry> level = model.CurrentLevel();
        std::int64_t remainder = 0;
        if (!level.empty() && level.back().Key.empty()) {
            remainder = level.back().Value;
            level.pop_back();
        }
        EXPECT_EQ(Values(level), c.Folders);
        EXPECT_EQ(remainder, c.Remainder);
        for (const TResultEntry& e : level)
            EXPECT_EQ(e.Key.rfind(tree.Path() + "/d", 0), 0u) << e.Key;
    }
}

TEST(ResultsModel, AnyFormOfThePathFindsTheFolder)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "a/b/f", 300);
    MakeFile(tree.Fd(), "a/c/f", 200);
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    for (const std::string& path : {tree / "a", tree / "a/"}) {
        model.ExtractTopValues(path);
        EXPECT_EQ(model.CurrentLevel(), (std::vector<TResultEntry>{{tree / "a/b", 300}, {tree / "a/c", 200}})) << path;
    }
    // Letter case is significant: another folder, which the scan does not know.
    model.ExtractTopValues(tree / "A");
    EXPECT_TRUE(model.CurrentLevel().empty());
    EXPECT_EQ(model.FolderSize(tree / "a/"), 500);
}

TEST(ResultsModel, ShowFilesListsWhatTheScanCounted)
{
    TTempFolder tree;
    const std::int64_t limit = 1000;
    MakeFile(tree.Fd(), "at-limit", limit);
    MakeFile(tree.Fd(), "above", limit + 1);
    for (int i = 0; i < 7; ++i)
        MakeFile(tree.Fd(), "f" + std::to_string(i), 2000 + i);
    MakeFile(tree.Fd(), "sub/inner", 5000); // not directly in the folder
    ASSERT_EQ(::symlinkat("f0", tree.Fd(), "link"), 0);

    TResultsModel model;
    model.SetScan(ScanOf(tree.Path(), limit), tree.Path());
    model.ShowFiles(tree.Path());
    ASSERT_EQ(model.Files().size(), 8u);
    EXPECT_EQ(model.Files().front(), (TResultEntry{tree / "f6", 2006}));
    EXPECT_EQ(model.Files().back(), (TResultEntry{tree / "above", limit + 1}));
    EXPECT_TRUE(std::is_sorted(model.Files().begin(), model.Files().end(),
                               [](const TResultEntry& a, const TResultEntry& b) { return a.Value > b.Value; }));

    // A collected file leaves the list; the path with a trailing separator lists the same files.
    ASSERT_TRUE(model.Collect({tree / "f6", 2006, false}));
    model.ShowFiles(tree.Path() + "/");
    ASSERT_EQ(model.Files().size(), 7u);
    EXPECT_EQ(model.Files().front().Key, tree / "f5");
}

TEST(ResultsModel, IsCollectedAcrossPathForms)
{
    TResultsModel model;
    EXPECT_FALSE(model.IsCollected("/data/Photos"));
    ASSERT_TRUE(model.Collect({"/data/Photos/", 10, true}));
    EXPECT_TRUE(model.IsCollected("/data/Photos"));
    EXPECT_TRUE(model.IsCollected("/data/Photos/"));
    EXPECT_FALSE(model.IsCollected("/data/photos"));
    EXPECT_FALSE(model.IsCollected("/data/Photos/2024")); // only exact paths
    EXPECT_FALSE(model.IsCollected("/data"));
    EXPECT_FALSE(model.IsCollected("/data/Photo"));
    EXPECT_FALSE(model.Collect({"/data/Photos", 10, true})); // never twice
    EXPECT_TRUE(model.Uncollect("/data/Photos"));
    EXPECT_FALSE(model.IsCollected("/data/Photos/"));
    EXPECT_FALSE(model.Uncollect("/data/Photos"));
}

TEST(ResultsModel, CollectedTotalCountsNothingTwice)
{
    TResultsModel model;
    EXPECT_EQ(model.GetCollectedSize(), 0);
    ASSERT_TRUE(model.Collect({"/d/a/big.iso", 700, false})); // inside /d/a
    ASSERT_TRUE(model.Collect({"/d/a", 1000, true}));
    ASSERT_TRUE(model.Collect({"/d/a/b/c", 300, true})); // a folder inside /d/a
    ASSERT_TRUE(model.Collect({"/d/ab", 50, true}));     // a sibling whose name starts alike
    ASSERT_TRUE(model.Collect({"/d/x.bin", 5, false}));
    EXPECT_EQ(model.GetCollectedSize(), 1000 + 50 + 5);
    // Biggest first.
    std::vector<std::int64_t> sizes;
    for (const TCollectedItem& item : model.Collected())
        sizes.push_back(item.SpaceUsed);
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{1000, 700, 300, 50, 5}));
    // Without the folder, what lay inside it counts again.
    ASSERT_TRUE(model.Uncollect("/d/a/"));
    EXPECT_EQ(model.GetCollectedSize(), 700 + 300 + 50 + 5);
    // The root holds everything.
    ASSERT_TRUE(model.Collect({"/", 9000, true}));
    EXPECT_EQ(model.GetCollectedSize(), 9000);
}

TEST(ResultsModel, ColoursAreRememberedAcrossNavigation)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "big/x/f", 600);
    MakeFile(tree.Fd(), "big/y/f", 300);
    MakeFile(tree.Fd(), "mid/f", 500);
    MakeFile(tree.Fd(), "small/f", 100);
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());

    model.ShowFolder(tree.Path());
    const std::vector<std::uint32_t> rootColours = {kChartColors[0], kChartColors[1], kChartColors[2]};
    ASSERT_EQ(model.LevelColors(), rootColours);

    // The child level starts the table again for its newcomers.
    model.ShowFolder(tree / "big/");
    EXPECT_EQ(model.LevelColors(), (std::vector<std::uint32_t>{kChartColors[0], kChartColors[1]}));

    model.ShowFolder(tree.Path());
    EXPECT_EQ(model.LevelColors(), rootColours);

    // A folder keeps its colour at another position.
    ASSERT_TRUE(model.Collect({tree / "big", 900, true}));
    model.ShowFolder(tree.Path());
    ASSERT_EQ(model.CurrentLevel().size(), 2u); // mid, small (the collected 900 is in no slice)
    EXPECT_EQ(model.LevelColors(), (std::vector<std::uint32_t>{kChartColors[1], kChartColors[2]}));

    // A new scan keeps the memory.
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    model.ShowFolder(tree / "big");
    EXPECT_EQ(model.LevelColors(), (std::vector<std::uint32_t>{kChartColors[0], kChartColors[1]}));
    EXPECT_EQ(model.Colors().at(tree / "mid"), kChartColors[1]);
}

TEST(ResultsModel, NoTwoEntriesOfALevelShareAColour)
{
    // Seven folders of nearly one size: the level shows six, and the seventh comes into view when
    // one of them is collected, at the last position, whose colour the sixth still has.
    TTempFolder tree;
    for (int i = 1; i <= 7; ++i)
        MakeFile(tree.Fd(), "f" + std::to_string(i) + "/x", 1000 - 10 * i);
    const auto f = [&tree](int aIndex) { return tree / ("f" + std::to_string(aIndex)); };
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    model.ShowFolder(tree.Path());
    ASSERT_EQ(model.CurrentLevel().size(), 6u);
    ASSERT_EQ(model.LevelColors(),
              (std::vector<std::uint32_t>(std::begin(kChartColors), std::begin(kChartColors) + 6)));

    ASSERT_TRUE(model.Collect({f(3), 970, true}));
    model.ShowFolder(tree.Path());
    ASSERT_EQ(model.CurrentLevel().back().Key, f(7));
    EXPECT_EQ(model.LevelColors(),
              (std::vector<std::uint32_t>{kChartColors[0], kChartColors[1], kChartColors[3], kChartColors[4],
                                          kChartColors[5], kChartColors[2]}));
    EXPECT_EQ(model.Colors().at(f(7)), kChartColors[2]); // f7 keeps the colour that f3 left free

    // Now f3 and f7 both show, with one remembered colour: the bigger keeps it, and the other takes
    // the first free one for this display only.
    ASSERT_TRUE(model.Uncollect(f(3)));
    ASSERT_TRUE(model.Collect({f(1), 990, true}));
    model.ShowFolder(tree.Path());
    EXPECT_EQ(model.LevelColors(),
              (std::vector<std::uint32_t>{kChartColors[1], kChartColors[2], kChartColors[3], kChartColors[4],
                                          kChartColors[5], kChartColors[0]}));
    EXPECT_EQ(model.Colors().at(f(7)), kChartColors[2]);
}

TEST(ResultsModel, FolderDeletedAfterTheScanShowsEmpty)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "gone/a/f", 400);
    MakeFile(tree.Fd(), "gone/big", 300);
    MakeFile(tree.Fd(), "kept/f", 100);
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    testsupport::RemoveContents(tree.Fd());
    MakeFile(tree.Fd(), "kept/f", 100);

    model.ShowFolder(tree / "gone");
    EXPECT_TRUE(model.CurrentLevel().empty());
    EXPECT_TRUE(model.LevelColors().empty());
    EXPECT_TRUE(model.Files().empty());
    EXPECT_FALSE(model.FolderListed());
    EXPECT_TRUE(model.ChangedSinceScan());

    // Its parent shows what the scan found there, so that the slices add up to the total on
    // show, and says that the disk has changed since.
    model.ShowFolder(tree.Path());
    EXPECT_TRUE(model.FolderListed());
    EXPECT_TRUE(model.ChangedSinceScan());
    EXPECT_EQ(model.CurrentLevel(), (std::vector<TResultEntry>{{tree / "gone", 700}, {tree / "kept", 100}}));
    EXPECT_EQ(model.LevelColors().size(), model.CurrentLevel().size());
    model.ShowFolder(tree / "kept");
    EXPECT_FALSE(model.ChangedSinceScan());
}

TEST(ResultsModel, RowsComeFromTheScanAndSayWhenTheDiskChanged)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "a/one", 1000);
    MakeFile(tree.Fd(), "a/two", 2000);
    MakeFile(tree.Fd(), "a/sub/f", 500);
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    const std::vector<TResultEntry> files = {{tree / "a/two", 2000}, {tree / "a/one", 1000}};
    model.ShowFolder(tree / "a");
    EXPECT_EQ(model.Files(), files);
    EXPECT_FALSE(model.ChangedSinceScan());

    // Each change outside the program: the rows stay the scan's, the folder is told changed
    // until the change is undone.
    struct TChange {
        std::function<void()> Make;
        std::function<void()> Undo;
    };
    const std::vector<TChange> changes = {
        {[&] { MakeFile(tree.Fd(), "a/new", 5); }, [&] { ::unlinkat(tree.Fd(), "a/new", 0); }},
        {[&] { ::truncate((tree / "a/one").c_str(), 4000); }, [&] { ::truncate((tree / "a/one").c_str(), 1000); }},
        {[&] { ::mkdirat(tree.Fd(), "a/folder", 0755); }, [&] { ::unlinkat(tree.Fd(), "a/folder", AT_REMOVEDIR); }},
        {[&] { ::unlinkat(tree.Fd(), "a/two", 0); }, [&] { MakeFile(tree.Fd(), "a/two", 2000); }},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i].Make();
        model.ShowFolder(tree / "a");
        EXPECT_EQ(model.Files(), files);
        const auto sum =
            std::accumulate(model.CurrentLevel().begin(), model.CurrentLevel().end(), std::int64_t{0},
                            [](std::int64_t aSum, const TResultEntry& aEntry) { return aSum + aEntry.Value; });
        EXPECT_EQ(sum, 3500) << "the rows add up to the scan's total";
        EXPECT_TRUE(model.ChangedSinceScan());
        changes[i].Undo();
        model.ShowFolder(tree / "a");
        EXPECT_FALSE(model.ChangedSinceScan());
    }
}

TEST(ResultsModel, Labels)
{
    EXPECT_EQ(ShortenLabel("abcdefghijklmnopqrstuvwx"), "abcdefghijklmnopqrstuvwx");  // 24
    EXPECT_EQ(ShortenLabel("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrstu..."); // 25
    EXPECT_EQ(ShortenLabel(""), "");
    // Characters, not bytes: 25 two-byte letters keep 21 of them whole.
    std::string umlauts;
    for (int i = 0; i < 25; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(ShortenLabel(umlauts), umlauts.substr(0, 42) + "...");
    EXPECT_EQ(ShortenLabel(umlauts.substr(0, 48)), umlauts.substr(0, 48));
}

TEST(ResultsModel, CrumbsAndTheWayUp)
{
    TResultsModel model;
    model.SetScan(nullptr, "/srv/data");
    const std::vector<TPathCrumb> crumbs = model.Crumbs("/srv/data/a/b/");
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].Name, "a");
    EXPECT_EQ(crumbs[0].Path, "/srv/data/a");
    EXPECT_EQ(crumbs[1].Path, "/srv/data/a/b");
    EXPECT_TRUE(model.Crumbs("/srv/data/").empty());
    EXPECT_TRUE(model.Crumbs("/srv/database").empty()); // not below the root

    EXPECT_FALSE(model.ParentFolder());
    model.ShowFolder("/srv/data/a/b/");
    EXPECT_EQ(model.ParentFolder(), "/srv/data/a");
    model.ShowFolder("/srv/data/a");
    EXPECT_EQ(model.ParentFolder(), "/srv/data");
    model.ShowFolder("/srv/data");
    EXPECT_FALSE(model.ParentFolder());

    model.SetScan(nullptr, "/");
    EXPECT_EQ(model.Crumbs("/home").size(), 1u);
    model.ShowFolder("/home");
    EXPECT_EQ(model.ParentFolder(), "/");
}

// The rows of a level never add up to more than the folder: the rest's row counts what the
// folder rows and the first files' rows leave out, and its list is exactly that. The grey slice,
// the chart having no slices of files, is the rest and the files with rows. What is collected is
// in neither.
TEST(ResultsModel, TheRestIsWhatTheRowsAboveDoNotList)
{
    struct TCase {
        const char* Name;
        std::vector<std::int64_t> Subfolders; // one file of this size in each subfolder d0, d1, ...
        std::vector<std::int64_t> Files;      // files f0, f1, ... directly in the folder
        bool CollectAll;
        std::int64_t Remainder; // 0: no remainder slice
        std::size_t RestItems;  // what RestOfFolder lists
    };
    const TCase cases[] = {
        {"files with rows make the slice", {10}, {100, 90, 80}, false, 270, 0},
        {"the level is full", {100, 100, 100, 100, 100, 100, 100}, {50}, false, 150, 1},
        {"more files than rows", {}, {60, 50, 40, 30, 20, 10}, false, 210, 1},
        {"a small rest has no slice", {50, 30, 20, 5, 5}, {10}, false, 0, 1},
        {"everything collected: no slice over nothing", {70}, {30}, true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder tree;
        std::int64_t onDisk = 0; // the folder's total, summed here from what the test wrote
        for (std::size_t i = 0; i < c.Subfolders.size(); ++i) {
            MakeFile(tree.Fd(), "d" + std::to_string(i) + "/f", c.Subfolders[i]);
            onDisk += c.CollectAll ? 0 : c.Subfolders[i];
        }
        for (std::size_t i = 0; i < c.Files.size(); ++i) {
            MakeFile(tree.Fd(), "f" + std::to_string(i), c.Files[i]);
            onDisk += c.CollectAll ? 0 : c.Files[i];
        }
        TResultsModel model;
        model.SetScan(ScanOf(tree.Path()), tree.Path());
        for (std::size_t i = 0; c.CollectAll && i < c.Subfolders.size(); ++i)
            ASSERT_TRUE(model.Collect({tree / ("d" + std::to_string(i)), c.Subfolders[i], true}));
        for (std::size_t i = 0; c.CollectAll && i < c.Files.size(); ++i)
            ASSERT_TRUE(model.Collect({tree / ("f" + std::to_string(i)), c.Files[i], false}));
        model.ShowFolder(tree.Path());

        const std::vector<TResultEntry>& level = model.CurrentLevel();
        const std::int64_t remainder = !level.empty() && level.back().Key.empty() ? level.back().Value : 0;
        EXPECT_EQ(remainder, c.Remainder);
        const std::vector<TListedItem> rest = model.RestOfFolder();
        EXPECT_EQ(rest.size(), c.RestItems);
        EXPECT_EQ(SumOf(rest), model.RestSize());
        EXPECT_EQ(model.RestHasMoreThanRows(), !rest.empty());
        // The rows as the screen lists them: the level's folders, the first files, the rest.
        std::int64_t rows = model.RestHasMoreThanRows() ? model.RestSize() : 0;
        for (const TResultEntry& entry : level)
            rows += entry.Key.empty() ? 0 : entry.Value;
        std::int64_t fileRows = 0;
        for (std::size_t i = 0; i < std::min(model.Files().size(), kMaxFileRows); ++i) {
            fileRows += model.Files()[i].Value;
            for (const TListedItem& item : rest)
                EXPECT_NE(item.Path, model.Files()[i].Key) << "a file with a row is not in the rest";
        }
        EXPECT_EQ(rows + fileRows, onDisk);
        if (remainder > 0) {
            EXPECT_EQ(model.RestSize() + fileRows, remainder) << "the slice is the rest and the files with rows";
            EXPECT_EQ(SumOf(model.RestOfFolder(true)), remainder) << "the slice opens what it counts";
            EXPECT_EQ(model.RestSize(true), remainder);
        }
        for (const TListedItem& item : rest)
            EXPECT_FALSE(model.IsCollected(item.Path)) << item.Path;
    }
}

// Equal sizes always come in the order of their paths, whatever the order on disk, folders and
// files alike.
TEST(ResultsModel, EqualSizesComeInPathOrder)
{
    TTempFolder tree;
    for (const char* name : {"d", "c", "a", "b"})
        MakeFile(tree.Fd(), std::string("sub-") + name + "/f", 100);
    MakeFile(tree.Fd(), "sub-x/f", 40); // not above a sixth of the four: in the rest
    for (const char* name : {"c", "a", "b"})
        MakeFile(tree.Fd(), std::string("file-") + name, 40);
    for (int i = 0; i < 5; ++i)
        MakeFile(tree.Fd(), "big" + std::to_string(i), 1000); // the file rows
    TResultsModel model;
    model.SetScan(ScanOf(tree.Path()), tree.Path());
    model.ShowFolder(tree.Path());
    std::vector<std::string> keys;
    for (const TResultEntry& entry : model.CurrentLevel())
        keys.push_back(entry.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{tree / "sub-a", tree / "sub-b", tree / "sub-c", tree / "sub-d", ""}));
    std::vector<std::string> rest;
    for (const TListedItem& item : model.RestOfFolder())
        if (item.Size == 40)
            rest.push_back(item.Path);
    EXPECT_EQ(rest, (std::vector<std::string>{tree / "file-a", tree / "file-b", tree / "file-c", tree / "sub-x"}));
    for (const char* name : {"y", "x", "z"})
        ASSERT_TRUE(model.Collect({std::string("/d/") + name, 7, false}));
    std::vector<std::string> collected;
    for (const TCollectedItem& item : model.Collected())
        collected.push_back(item.Path);
    EXPECT_EQ(collected, (std::vector<std::string>{"/d/x", "/d/y", "/d/z"}));
}

// A folder that could not be read is a row even when nothing in it was counted: in the level
// while there is room (a slice of nothing), else in the rest.
TEST(ResultsModel, UnreadableSubfoldersAreRowsAtZeroBytes)
{
    TTempFolder tree;
    EXPECT_TRUE(RunUnprivileged(tree, [&tree] {
        MakeFile(tree.Fd(), "open/f", 100);
        MakeFile(tree.Fd(), "closed/f", 50);
        for (int i = 0; i < 6; ++i)
            MakeFile(tree.Fd(), "many/s" + std::to_string(i) + "/f", 10);
        MakeFile(tree.Fd(), "many/locked/f", 5);
        MakeFile(tree.Fd(), "partial/f", 7);
        ::fchmodat(tree.Fd(), "closed", 0, 0);
        ::fchmodat(tree.Fd(), "many/locked", 0, 0);
        ::fchmodat(tree.Fd(), "partial", 0444, 0); // listed, its entries not examined
        TResultsModel model;
        model.SetScan(ScanOf(tree.Path()), tree.Path());

        // A folder read in part, with nothing counted, is one row like a closed one.
        model.ShowFolder(tree.Path());
        EXPECT_EQ(model.CurrentLevel(),
                  (std::vector<TResultEntry>{
                      {tree / "open", 100}, {tree / "many", 60}, {tree / "closed", 0}, {tree / "partial", 0}}));
        EXPECT_TRUE(model.IsUnreadable(tree / "closed/"));
        EXPECT_FALSE(model.IsUnreadable(tree / "open"));

        model.ShowFolder(tree / "many");
        ASSERT_EQ(model.CurrentLevel().size(), 6u);
        EXPECT_EQ(model.RestOfFolder(), (std::vector<TListedItem>{{tree / "many/locked", 0, true}}));
        EXPECT_TRUE(model.RestHasMoreThanRows());
        ::fchmodat(tree.Fd(), "closed", 0755, 0);
        ::fchmodat(tree.Fd(), "many/locked", 0755, 0);
        ::fchmodat(tree.Fd(), "partial", 0755, 0);
    }));
}

// A saved scan names only its largest files: what it counted in a folder beyond them is one
// item of the rest, and its unread folders are rows though its totals do not hold them.
TEST(ResultsModel, ASavedScansUnnamedFilesAndUnreadFoldersAreShown)
{
    std::optional<TFolderTree> folders =
        TFolderTree::FromEntries("/saved", {}, {{TFolderTree::kNoParent, "", 1000, true}, {0, "sub", 300, true}});
    ASSERT_TRUE(folders);
    TScanProgress counts;
    counts.FUnreadable = 1;
    const std::shared_ptr<TScanner> scanner =
        TScanner::FromResult("/saved", std::move(*folders), {{"/saved/big", 500}, {"/saved/sub/x", 300}}, counts, 0, 0,
                             {{"/saved/gone", kUnreadableWhenSaved}});
    TResultsModel model;
    model.SetScan(scanner, "/saved");
    model.SetFromScanAlone(true);
    model.ShowFolder("/saved");
    EXPECT_EQ(model.CurrentLevel(), (std::vector<TResultEntry>{{"/saved/sub", 300}, {"/saved/gone", 0}, {"", 700}}));
    EXPECT_TRUE(model.IsUnreadable("/saved/gone"));
    // "big" has a row of its own: the rest is what the saved scan counted without a name.
    EXPECT_EQ(model.Files(), (std::vector<TResultEntry>{{"/saved/big", 500}}));
    EXPECT_EQ(model.RestOfFolder(), (std::vector<TListedItem>{{"/saved", 200, false, true}}));
}

// The switch between length and space on the drive: the same model, another weighing of the same
// scan; the collected items take their new weights (a sparse file almost none, a written one its
// blocks), stay biggest first, and a file inside a collected folder still counts once.
TEST(ResultsModel, CollectedItemsTakeTheirWeightInAScanWeighedAgain)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "sparse/hole", 50'000'000); // 50 MB long, no blocks
    MakeFile(tree.Fd(), "keep/hole", 1000);
    const std::string written(300'000, 'w');
    for (const char* name : {"dense", "keep/dense"}) {
        const int fd = ::openat(tree.Fd(), name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
        ::close(fd);
    }
    const auto blocksOf = [&](const std::string& aPath) {
        struct stat st {};
        EXPECT_EQ(::stat(aPath.c_str(), &st), 0) << aPath;
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    const std::shared_ptr<const TScanner> byLength = ScanOf(tree.Path());
    const std::shared_ptr<const TScanner> onDisk = byLength->ByDiskUsage();
    ASSERT_NE(onDisk, nullptr);

    TResultsModel model;
    model.SetScan(byLength, tree.Path());
    ASSERT_TRUE(model.Collect({tree / "sparse/hole", 50'000'000, false}));
    ASSERT_TRUE(model.Collect({tree / "keep", *model.FolderSize(tree / "keep"), true}));
    ASSERT_TRUE(model.Collect({tree / "keep/dense", 300'000, false}));
    ASSERT_TRUE(model.Collect({tree / "dense", 300'000, false}));
    ASSERT_TRUE(model.Collect({tree / "gone-since", 77, false})); // a path the scan does not know
    EXPECT_EQ(model.GetCollectedSize(), 50'000'000 + 301'000 + 300'000 + 77);

    model.SetScanner(onDisk);
    model.ReweighCollected();
    const std::int64_t dense = blocksOf(tree / "dense");
    // A folder on the drive counts its own blocks too, as du does.
    const std::int64_t keep = blocksOf(tree / "keep") + blocksOf(tree / "keep/dense") + blocksOf(tree / "keep/hole");
    ASSERT_GT(dense, 0);
    std::map<std::string, std::int64_t> weights;
    for (const TCollectedItem& item : model.Collected())
        weights[item.Path] = item.SpaceUsed;
    EXPECT_EQ(weights[tree / "sparse/hole"], blocksOf(tree / "sparse/hole"));
    EXPECT_EQ(weights[tree / "dense"], dense);
    EXPECT_EQ(weights[tree / "keep"], keep);
    EXPECT_EQ(weights[tree / "gone-since"], 77);
    EXPECT_TRUE(
        std::is_sorted(model.Collected().begin(), model.Collected().end(),
                       [](const TCollectedItem& a, const TCollectedItem& b) { return a.SpaceUsed > b.SpaceUsed; }));
    EXPECT_EQ(model.GetCollectedSize(), blocksOf(tree / "sparse/hole") + dense + keep + 77);

    // And back: the lengths again.
    model.SetScanner(byLength);
    model.ReweighCollected();
    EXPECT_EQ(model.GetCollectedSize(), 50'000'000 + 301'000 + 300'000 + 77);
}

// A folder emptied since the compared scan (its files deleted, its folders kept) is there: 0 B,
// what it lost, a row that opens; only a folder that is really gone is "gone".
TEST(ResultsModel, AnEmptiedFolderIsThereAtZeroBytesNotGone)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "Music/album/a.mp3", 1000);
    MakeFile(tree.Fd(), "Music/album2/b.mp3", 500);
    MakeFile(tree.Fd(), "Docs/d", 300);
    MakeFile(tree.Fd(), "Old/o", 200);
    const auto before = ScanOf(tree.Path());
    auto then = std::make_shared<TSavedScan>();
    then->Info.Path = tree.Path();
    then->Folders = *TScanComparison::FoldersOf(before);
    ASSERT_EQ(::unlinkat(tree.Fd(), "Music/album/a.mp3", 0), 0);
    ASSERT_EQ(::unlinkat(tree.Fd(), "Music/album2/b.mp3", 0), 0);
    ASSERT_EQ(::unlinkat(tree.Fd(), "Old/o", 0), 0);
    ASSERT_EQ(::unlinkat(tree.Fd(), "Old", AT_REMOVEDIR), 0);
    const auto after = ScanOf(tree.Path());

    TResultsModel model;
    model.SetScan(after, tree.Path());
    model.SetComparison(std::make_shared<TScanComparison>(TScanComparison::FoldersOf(after), then));
    model.ShowFolder(tree.Path());
    EXPECT_EQ(model.CurrentLevel(), (std::vector<TResultEntry>{{tree / "Docs", 300}, {tree / "Music", 0}}));
    EXPECT_EQ(model.GoneSubFolders(), (std::vector<TResultEntry>{{tree / "Old", 200}}));
    EXPECT_EQ(model.ChangeOf(tree / "Music"), (TFolderChange{0, 1500}));
    EXPECT_EQ(model.ChangeOf(tree / "Old"), (TFolderChange{std::nullopt, 200}));
    EXPECT_EQ(model.FolderSize(tree / "Music"), std::optional<std::int64_t>(0));
    EXPECT_EQ(model.NearestCountedFolder(tree / "Music/album"), tree / "Music/album");

    model.ShowFolder(tree / "Music");
    EXPECT_TRUE(model.FolderListed());
    EXPECT_EQ(model.CurrentLevel(), (std::vector<TResultEntry>{{tree / "Music/album", 0}, {tree / "Music/album2", 0}}));
    EXPECT_TRUE(model.GoneSubFolders().empty());

    // Left out by a rule now, a folder stands greyed as "excluded", never also as "gone".
    TScanRules rules;
    rules.Add({TScanRuleKind::rkPattern, "Docs", true});
    const auto ruled = TScanner::Create();
    ruled->SetRules(rules);
    ruled->Scan(tree.Path(), 0);
    ASSERT_TRUE(ruled->Wait());
    model.SetScan(ruled, tree.Path());
    model.SetComparison(std::make_shared<TScanComparison>(TScanComparison::FoldersOf(ruled), then));
    model.ShowFolder(tree.Path());
    EXPECT_EQ(model.GoneSubFolders(), (std::vector<TResultEntry>{{tree / "Old", 200}}));
    EXPECT_EQ(model.LeftOutHere(), (std::vector<TListedItem>{{tree / "Docs", 0, true}}));
}
