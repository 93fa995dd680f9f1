// SPDX-License-Identifier: GPL-3.0-or-later
// The one count of files and folders below a folder, against find on a tree with what makes
// counts differ (a link, a hard link, a pipe, a folder the rules leave out, one that cannot be
// read, an empty one, a folder of fifty), and the views of file types and ages against it.
#include "engine/scan/TreeCounts.h"
#include "engine/files/IndexQueries.h"
#include "engine/scan/ScanRules.h"
#include "engine/scan/Scanner.h"
#include "scan/TempTree.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using scantest::MakeFile;

namespace {

// How many lines find prints for aArguments (a shell word list).
std::uint64_t FindCount(const std::string& aArguments)
{
    const std::string command = "find " + aArguments + " 2>/dev/null | wc -l";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return 0;
    }
    unsigned long long lines = 0;
    if (std::fscanf(pipe, "%llu", &lines) != 1)
        ADD_FAILURE() << "no count from " << command;
    ::pclose(pipe);
    return lines;
}

std::uint64_t FilesOfTypes(const TTypeTotals& aTotals)
{
    std::uint64_t files = 0;
    for (const TTypeRow& row : aTotals.Rows())
        files += row.Files;
    return files;
}

std::uint64_t FilesOfAges(const TAgeTotals& aTotals)
{
    std::uint64_t files = 0;
    for (const TAgeRow& row : aTotals.Months())
        files += row.Files;
    return files;
}

} // namespace

TEST(TreeCounts, EveryFolderCountsAsFindDoesAndTheFileViewsAgree)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "a.txt", 10);
    MakeFile(temp.Fd(), "sub/c", 5);
    MakeFile(temp.Fd(), "sub/deep/d", 0);
    ASSERT_EQ(::linkat(temp.Fd(), "a.txt", temp.Fd(), "sub/c-again", 0), 0);
    ASSERT_EQ(::symlinkat("../a.txt", temp.Fd(), "sub/link"), 0);
    ASSERT_EQ(::symlinkat("sub", temp.Fd(), "link-to-folder"), 0);
    ASSERT_EQ(::mkfifoat(temp.Fd(), "sub/pipe", 0600), 0);
    ASSERT_EQ(::mkdirat(temp.Fd(), "empty", 0755), 0);
    MakeFile(temp.Fd(), "skipped/x", 100);
    MakeFile(temp.Fd(), "skipped/inner/y", 100);
    MakeFile(temp.Fd(), "closed/inside", 7);
    MakeFile(temp.Fd(), "closed/below/more", 7);
    for (int i = 0; i < 50; ++i)
        MakeFile(temp.Fd(), "fifty/" + std::to_string(i) + "/f", 1);
    ASSERT_EQ(::fchmodat(temp.Fd(), "closed", 0, 0), 0);

    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        const std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->SetRules(TScanRules({{TScanRuleKind::rkPattern, "skipped", true}}));
        scanner->Scan(temp.Path(), 0);
        ASSERT_TRUE(scanner->Wait());
        const TFileIndex& index = *scanner->Files();
        const std::vector<TTreeCount> counts = CountBelowEachFolder(index);
        ASSERT_EQ(counts.size(), index.FolderCount());
        EXPECT_EQ(CountBelowStart(index), counts[0]);
        // find with the rule's folder pruned, as the scan leaves it out.
        const std::string prune = "\\( -path '" + temp.Path() + "/skipped' -prune \\) -o";
        std::size_t compared = 0;
        for (std::size_t folder = 0; folder < index.FolderCount(); ++folder) {
            if (index.State(folder) != TFolderState::fsListed)
                continue;
            const std::string key = index.FolderKey(folder);
            const std::string where = "'" + key + "' -mindepth 1 " + prune;
            EXPECT_EQ(counts[folder].Files, FindCount(where + " -type f -print")) << key;
            EXPECT_EQ(counts[folder].Folders, FindCount(where + " -type d -print")) << key;
            EXPECT_EQ(FilesOfTypes(TypesBelow(index, folder, TWeigh::wLength)), counts[folder].Files) << key;
            EXPECT_EQ(FilesOfAges(AgesBelow(index, folder, 2'000'000'000, TWeigh::wDiskUsage)), counts[folder].Files)
                << key;
            ++compared;
        }
        EXPECT_GT(compared, 50u);
        // The start: a.txt, sub/c, sub/c-again, sub/deep/d and fifty files; sub, sub/deep, empty,
        // closed (unread, its sub-folder unknown), fifty and its fifty.
        EXPECT_EQ(counts[0], (TTreeCount{.Files = 54, .Folders = 55, .Unreadable = 1}));
        EXPECT_EQ(counts[*index.FindFolder(temp / "fifty")].Folders, 50u);
        EXPECT_EQ(counts[*index.FindFolder(temp / "closed")], (TTreeCount{.Unreadable = 1}));
        EXPECT_EQ(counts[*index.FindFolder(temp / "empty")], TTreeCount{});
    })) << "the check as an unprivileged user failed";
    ::fchmodat(temp.Fd(), "closed", 0755, 0);
}

// What counts, by the states a record of a tree can hold (a saved scan's record holds the same):
// a folder listed in part or not opened is unreadable, at its own level and above; what lies in a
// folder not entered counts nothing.
TEST(TreeCounts, UnreadableFoldersCountAtAndAboveThem)
{
    using S = TFolderState;
    TFileIndex::TBuilder builder("/t");
    const std::uint32_t start = builder.AddFolder(TFileIndex::kNoParent, "", S::fsListed, 0, 0, false);
    const std::uint32_t partly = builder.AddFolder(start, "partly", S::fsListed, 0, 0, true);
    const std::uint32_t closed = builder.AddFolder(partly, "closed", S::fsNotOpened, 0, 0, false);
    const std::uint32_t fine = builder.AddFolder(start, "fine", S::fsListed, 0, 0, false);
    const std::uint32_t mount = builder.AddFolder(fine, "mount", S::fsOtherMount, 0, 0, false);
    const std::uint32_t left = builder.AddFolder(fine, "left", S::fsExcluded, 0, 0, false);
    const std::uint32_t gone = builder.AddFolder(fine, "gone", S::fsGone, 0, 0, true);
    builder.AddEntry(partly, {.Name = "file", .Size = 3});
    builder.AddEntry(partly, {.Name = "unknown", .Kind = TEntryKind::ekUnexamined});
    builder.AddEntry(fine, {.Name = "link", .Size = 4, .Kind = TEntryKind::ekLink});
    builder.AddEntry(fine, {.Name = "device", .Kind = TEntryKind::ekOther});
    builder.AddEntry(fine, {.Name = "left-out", .Kind = TEntryKind::ekExcluded});
    builder.AddEntry(fine, {.Name = "empty"});
    const std::shared_ptr<const TFileIndex> index = builder.Finish();
    const std::vector<TTreeCount> counts = CountBelowEachFolder(*index);
    ASSERT_EQ(counts.size(), 7u);
    EXPECT_EQ(counts[start], (TTreeCount{.Files = 2, .Folders = 3, .Unreadable = 2}));
    EXPECT_EQ(counts[partly], (TTreeCount{.Files = 1, .Folders = 1, .Unreadable = 2}));
    EXPECT_EQ(counts[closed], (TTreeCount{.Unreadable = 1}));
    EXPECT_EQ(counts[fine], (TTreeCount{.Files = 1}));
    for (const std::uint32_t uncounted : {mount, left, gone})
        EXPECT_EQ(counts[uncounted], TTreeCount{}) << uncounted;
}
