// SPDX-License-Identifier: GPL-3.0-or-later
// A scan compared with a saved scan of the same folder after the tree changed: every folder's
// change against the plain reference count of both trees.
#include "engine/history/ScanComparison.h"
#include "HistoryTestTree.h"
#include "engine/history/ScanHistory.h"
#include "scan/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

using namespace scantest;

namespace {

// Scans aPath with 0 as the second argument, waits for completion and checks it succeeded. The
// scanner is returned even after a failure, so the caller's checks still report.
std::shared_ptr<TScanner> ScanOf(const std::string& aPath)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, 0);
    EXPECT_TRUE(scanner->Wait());
    return scanner;
}

// A reference scanner gives plain totals before and after the changes. The saved scan is "then"
// and a fresh scan is "now". Each key from either tree must match Change, and VisitChanges must
// visit exactly the changed keys, once each.
TEST(ScanComparison, EveryFolderChangeMatchesTheTree)
{
    TTempFolder home;
    TTempFolder tree;
    MakeFile(tree.Fd(), "grows/a", 1000);
    MakeFile(tree.Fd(), "grows/deep/b", 500);
    MakeFile(tree.Fd(), "same/c", 300);
    MakeFile(tree.Fd(), "shrinks/d", 4000);
    MakeFile(tree.Fd(), "shrinks/e", 100);
    MakeFile(tree.Fd(), "old name/f", 700);
    MakeFile(tree.Fd(), "old name/sub/g", 70);
    MakeFile(tree.Fd(), "emptied/h", 900);
    MakeFile(tree.Fd(), "emptied/inner/i", 90);
    // A folder name holding a byte that is not valid UTF-8 on its own.
    MakeFile(tree.Fd(), "caf\xe9/j", 60);
    TReferenceScan reference;
    const TFolderList before = reference.Scan(tree.Path(), 0);

    TScanHistory history(home / "history");
    std::string error;
    ASSERT_TRUE(history.Save(*ScanOf(tree.Path()), 1700000000, error)) << error;

    MakeFile(tree.Fd(), "grows/a", 5000);      // grown
    MakeFile(tree.Fd(), "grows/deep/new", 10); // added
    MakeFile(tree.Fd(), "added/k", 2500);      // a new folder
    ASSERT_EQ(::unlinkat(tree.Fd(), "shrinks/d", 0), 0);
    ASSERT_EQ(::renameat(tree.Fd(), "old name", tree.Fd(), "new name"), 0);
    // The emptied folders stay on disk with no files. The test still expects them as gone (Now
    // unset), matching the reference.
    ASSERT_EQ(::unlinkat(tree.Fd(), "emptied/h", 0), 0);
    ASSERT_EQ(::unlinkat(tree.Fd(), "emptied/inner/i", 0), 0);
    MakeFile(tree.Fd(), "caf\xe9/j", 61);
    const TFolderList after = reference.Scan(tree.Path(), 0);

    const std::shared_ptr<const TScanner> now = ScanOf(tree.Path());
    const std::optional<TSavedScanInfo> latest = history.Latest(tree.Path(), 0);
    ASSERT_TRUE(latest.has_value());
    const std::shared_ptr<const TSavedScan> then = history.Load(*latest, error);
    ASSERT_NE(then, nullptr) << error;
    const TScanComparison comparison(TScanComparison::FoldersOf(now), then);

    // Every folder of either tree, above the start included.
    std::map<std::string, TFolderChange> expected;
    // A key found in only one tree keeps nullopt on the other side.
    for (const auto& [key, total] : after)
        expected[key].Now = total;
    for (const auto& [key, total] : before)
        expected[key].Then = total;
    std::map<std::string, TFolderChange> changed;
    for (const auto& [key, change] : expected) {
        EXPECT_EQ(comparison.Change(key), change) << key;
        if (change.Changed())
            changed[key] = change;
    }
    std::map<std::string, TFolderChange> visited;
    comparison.VisitChanges([&](std::string_view aKey, const TFolderChange& aChange) {
        EXPECT_TRUE(visited.emplace(std::string(aKey), aChange).second) << "visited twice: " << aKey;
    });
    EXPECT_EQ(visited, changed);

    // The cases by name, so that a reference that went wrong too cannot hide a fault.
    EXPECT_EQ(comparison.Change(tree / "grows").Delta(), 4010);
    EXPECT_TRUE(comparison.Change(tree / "added").IsNew());
    EXPECT_TRUE(comparison.Change(tree / "new name").IsNew());
    EXPECT_TRUE(comparison.Change(tree / "old name/sub").IsGone());
    EXPECT_FALSE(comparison.Change(tree / "same").Changed());
    EXPECT_EQ(comparison.Change(tree / "shrinks").Delta(), -4000);
    // At the root: a grows by 4000, new adds 10, k adds 2500, d removes 4000, h and i remove 990,
    // and j grows by 1, giving 1521. The rename moves 770 without changing the total.
    EXPECT_EQ(comparison.Change(tree.Path()).Delta(), 4000 + 10 + 2500 - 4000 - 990 + 1);
    EXPECT_EQ(comparison.Change(tree / "nowhere"), TFolderChange{});

    using TGone = std::vector<std::pair<std::string_view, std::int64_t>>;
    // Gone sub-folders are listed biggest first, with their totals from the saved scan.
    EXPECT_EQ(comparison.GoneSubFolders(tree.Path()), (TGone{{"emptied", 990}, {"old name", 770}}));
    EXPECT_EQ(comparison.GoneSubFolders(tree / "emptied"), (TGone{{"inner", 90}}));
    EXPECT_EQ(comparison.GoneSubFolders(tree / "grows"), TGone{});

    std::map<std::string, TFolderChange> subFolders;
    for (const auto& [name, change] : comparison.SubFolderChanges(tree.Path()))
        subFolders[std::string(name)] = change;
    std::set<std::string> names;
    for (const auto& [name, change] : subFolders)
        names.insert(name);
    EXPECT_EQ(
        names,
        (std::set<std::string>{"added", "caf\xe9", "emptied", "grows", "new name", "old name", "same", "shrinks"}));
    EXPECT_EQ(subFolders["emptied"], (TFolderChange{std::nullopt, 990}));
}

// Cases for Delta: a missing side counts as 0, and 0 minus the int64 maximum still fits.
TEST(ScanComparison, DeltaStaysInRange)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        TFolderChange Change;
        std::int64_t Delta;
    } cases[] = {
        {{5, 3}, 2},
        {{3, 5}, -2},
        {{7, std::nullopt}, 7},
        {{std::nullopt, 7}, -7},
        {{0, kMax}, -kMax},
        {{kMax, 0}, kMax},
        {{std::nullopt, std::nullopt}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Change.Delta(), c.Delta) << c.Change.Now.value_or(-1) << " " << c.Change.Then.value_or(-1);
}

TEST(ScanComparison, SavedTreeAnswersAtTheRoot)
{
    // The root is its own key: its sub-folders' keys carry one separator only.
    auto then = std::make_shared<TSavedScan>();
    // With a fan of 4 the parent of index i is (i - 1) / 4, so d4 holds d17 to d20. Only up to d19
    // exists among 20 folders, and the 10-folder tree has none of them.
    then->Folders = historytest::SyntheticTree("/", 20, 4, 1);
    const auto now = std::make_shared<const TFolderTree>(historytest::SyntheticTree("/", 10, 4, 1));
    const TScanComparison comparison(now, then);
    EXPECT_TRUE(comparison.Change("/d3").Now.has_value());
    EXPECT_TRUE(comparison.Change("/d4/d19").IsGone()); // d19 lies in d4 (fan of 4)
    // d17 to d19 lay in d4; biggest first.
    const auto inD4 = comparison.GoneSubFolders("/d4");
    ASSERT_EQ(inD4.size(), 3u);
    for (std::size_t i = 0; i < inD4.size(); ++i) {
        // Each gone entry's size matches the saved tree's total for that folder.
        EXPECT_EQ(then->Folders.FolderSize("/d4/" + std::string(inD4[i].first)), inD4[i].second);
        EXPECT_TRUE(i == 0 || inD4[i - 1].second >= inD4[i].second);
    }
    std::size_t gone = 0;
    comparison.VisitChanges([&](std::string_view aKey, const TFolderChange& aChange) {
        gone += aChange.IsGone() ? 1 : 0;
        EXPECT_TRUE(aKey.starts_with("/")) << aKey;
    });
    // Indices 10 to 19 exist only in the saved tree, so exactly 10 folders are gone.
    EXPECT_EQ(gone, 10u);
}

} // namespace
