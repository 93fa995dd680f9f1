// SPDX-License-Identifier: GPL-3.0-or-later
// The export walk's progress: when it is told, what it is told, and that it stops the walk.
#include "engine/exchange/ExportWalk.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TTempFolder;
using testsupport::WriteFile;

// A start folder with one wide folder (more entries than the walk takes between two reports)
// and a chain of three small ones.
class ExportWalkProgress : public ::testing::Test {
protected:
    static constexpr int kWide = 9000;

    void SetUp() override
    {
        for (int i = 0; i < kWide; ++i)
            WriteFile(FTemp / ("wide/f" + std::to_string(i)), "");
        WriteFile(FTemp / "a/b/c/file", "x");
    }

    // Walks the start folder; aProgress may be empty.
    bool Walk(TExportCounts& aCounts, std::string& aError, const TExportProgress& aProgress)
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
        TNcduWriter writer(out.get());
        writer.Begin("test", "1", 0);
        const bool walked = ExportFolderTree(FTemp.Path(), writer, aCounts, aError, aProgress);
        if (walked) {
            EXPECT_TRUE(writer.Finish());
        }
        return walked;
    }

    TTempFolder FTemp;
};

TEST_F(ExportWalkProgress, IsToldPerFolderAndWithinWideFoldersWithGrowingCounts)
{
    std::vector<TExportCounts> seen;
    TExportCounts counts;
    std::string error;
    ASSERT_TRUE(Walk(counts, error, [&seen](const TExportCounts& aCounts) {
        seen.push_back(aCounts);
        return true;
    }));
    EXPECT_EQ(counts.Files, kWide + 1U);
    EXPECT_EQ(counts.Folders, 5U);
    // The start, each of the four folders entered, and twice more inside the wide one.
    EXPECT_GE(seen.size(), 7U);
    // Far fewer reports than entries: the hook is not called per file.
    EXPECT_LT(seen.size(), 20U);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].Files, seen[i - 1].Files);
        EXPECT_GE(seen[i].Folders, seen[i - 1].Folders);
    }
    EXPECT_LE(seen.back().Files, counts.Files);
}

TEST_F(ExportWalkProgress, FalseStopsTheWalkAtOnce)
{
    // Stopped at the first report, at the third, and at the first report inside the wide folder
    // with a few thousand files written.
    for (const int stopAt : {1, 3, 0}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        TExportCounts atStop;
        TExportCounts counts;
        std::string error;
        const bool walked = Walk(counts, error, [&](const TExportCounts& aCounts) {
            ++calls;
            const bool stop = stopAt > 0 ? calls == stopAt : aCounts.Files >= 4000;
            if (stop)
                atStop = aCounts;
            return !stop;
        });
        EXPECT_FALSE(walked);
        EXPECT_EQ(error, kExportStopped);
        // Nothing was walked after the report that said stop.
        EXPECT_EQ(counts.Files, atStop.Files);
        EXPECT_EQ(counts.Folders, atStop.Folders);
        EXPECT_LT(counts.Files, kWide + 1U);
    }
}

TEST(ExportWalk, AMissingStartFailsWithoutAReport)
{
    TTempFolder temp;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    TNcduWriter writer(out.get());
    TExportCounts counts;
    std::string error;
    bool told = false;
    EXPECT_FALSE(ExportFolderTree(temp / "gone", writer, counts, error, [&told](const TExportCounts&) {
        told = true;
        return true;
    }));
    EXPECT_FALSE(told);
    EXPECT_NE(error, kExportStopped);
    EXPECT_FALSE(error.empty());
}

} // namespace
