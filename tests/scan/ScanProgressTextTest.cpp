// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a running and a finished scan, and the estimate of the time left.
#include "engine/scan/ScanProgressText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(ScanProgressText, CountsAndSizes)
{
    struct TCase {
        TScanProgress Progress;
        const char* FoundSoFar;
        const char* Counts;
    };
    const TCase cases[] = {
        {{0, 1, 0, 0}, "0 files, 0 B", "0 files in 1 folder"},
        {{1, 1, 10, 0}, "1 file, 10 B", "1 file in 1 folder"},
        {{1234567, 81234, 89335319757, 312},
         "1 234 567 files, 83.2 GB",
         "1 234 567 files, 312 folders could not be read"},
        {{2, 3, 2048, 1}, "2 files, 2 KB", "2 files, 1 folder could not be read"},
        {{5, 2, std::numeric_limits<std::int64_t>::max(), 0}, "5 files, 8 388 608 TB", "5 files in 2 folders"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FoundSoFarText(c.Progress), c.FoundSoFar);
        EXPECT_EQ(ScanCountsText(c.Progress), c.Counts);
    }
    EXPECT_EQ(UnreadableText(0), "");

    // With a size limit every line says which number it gives: counted of seen.
    const auto limited = [](std::uint64_t aFiles, std::uint64_t aCounted, std::int64_t aBytes,
                            std::uint64_t aUnreadable) {
        TScanProgress progress{aFiles, 12, aBytes, aUnreadable};
        progress.FSizeLimit = 524288;
        progress.FCounted = aCounted;
        return progress;
    };
    const TCase limitedCases[] = {
        {limited(215, 3, 1288490189, 0), "3 of 215 files counted, 1.2 GB", "3 of 215 files counted in 12 folders"},
        {limited(1, 0, 0, 0), "0 of 1 file counted, 0 B", "0 of 1 file counted in 12 folders"},
        {limited(1234567, 1000, 2048, 2), "1 000 of 1 234 567 files counted, 2 KB",
         "1 000 of 1 234 567 files counted, 2 folders could not be read"},
    };
    for (const TCase& c : limitedCases) {
        EXPECT_EQ(FoundSoFarText(c.Progress), c.FoundSoFar);
        EXPECT_EQ(ScanCountsText(c.Progress), c.Counts);
    }
}

TEST(ScanProgressText, UsedShareAndTimes)
{
    EXPECT_EQ(UsedShareText(45), "45% found");

    const std::pair<std::int64_t, const char*> left[] = {
        {0, "a few seconds left"},   {9, "a few seconds left"}, {10, "about 10 s left"},  {11, "about 15 s left"},
        {59, "about 60 s left"},     {60, "about 1 min left"},  {89, "about 1 min left"}, {90, "about 2 min left"},
        {3599, "about 60 min left"}, {3600, "about 1 h left"},  {5400, "about 2 h left"},
    };
    for (const auto& [seconds, text] : left)
        EXPECT_EQ(TimeLeftText(seconds), text) << seconds;

    const std::pair<std::int64_t, const char*> elapsed[] = {
        {-3, "0 s"}, {0, "0 s"}, {59, "59 s"}, {65, "1 min 05 s"}, {3600, "1 h 00 min"}, {7322, "2 h 02 min"},
    };
    for (const auto& [seconds, text] : elapsed)
        EXPECT_EQ(ElapsedText(seconds), text) << seconds;
}

// The share found, like with like: entries against inodes in use where the drive counts them,
// else allocated space against used space; shown capped at 99% and never going back.
TEST(FoundShare, RuleOfTheDriveCapAndNoWayBack)
{
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    const auto found = [](std::uint64_t aFiles, std::uint64_t aFolders, std::uint64_t aExtraNames,
                          std::int64_t aApparent, std::int64_t aAllocated) {
        TScanProgress progress{aFiles, aFolders, aApparent, 0};
        progress.FExtraNames = aExtraNames * TWalkProgress::kNameUnit;
        progress.FAllocated = aAllocated;
        return progress;
    };
    struct TRow {
        const char* What;
        TScanProgress Found;
        TDriveToFind Drive;
        std::optional<double> Share;
        int Shown; // by a fresh estimate fed this one share
    };
    const TRow rows[] = {
        {"inodes: files and folders against inodes in use, whatever the sizes",
         found(300, 100, 0, 100 * kGiB, 0),
         {40 * kGiB, 1000},
         0.4,
         40},
        {"inodes: a file's extra names do not count again", found(700, 100, 300, 0, 0), {40 * kGiB, 1000}, 0.5, 50},
        {"no inode counts: space taken against space used; a sparse file's length adds nothing",
         found(10, 1, 0, 100 * kGiB, 10 * kGiB),
         {40 * kGiB, 0},
         0.25,
         25},
        {"more found than the drive reports: held below 100 while running",
         found(10, 1, 0, 0, 50 * kGiB),
         {40 * kGiB, 0},
         1.25,
         99},
        {"more entries than inodes (names hidden by nothing)", found(2000, 10, 0, 0, 0), {0, 1000}, 2.01, 99},
        {"rounded down", found(0, 0, 0, 0, 999), {1000, 0}, 0.999, 99},
        {"nothing found yet", found(0, 0, 0, 0, 0), {1000, 0}, 0.0, 0},
        {"more extra names than entries (figures read mid-way)", found(1, 1, 5, 0, 0), {0, 10}, 0.0, 0},
    };
    for (const TRow& r : rows) {
        const std::optional<double> share = FoundShare(r.Found, r.Drive);
        ASSERT_TRUE(share) << r.What;
        EXPECT_NEAR(*share, *r.Share, 1e-9) << r.What;
        TTimeLeftEstimate estimate;
        estimate.Update(1.0, *share);
        EXPECT_EQ(estimate.SharePercent(), r.Shown) << r.What;
    }
    EXPECT_EQ(FoundShare(found(10, 1, 0, 10, 10), {0, 0}), std::nullopt) << "a drive that reports neither";

    // Fed in turn, the share shown never goes back and stays at 99 once there.
    TTimeLeftEstimate estimate;
    EXPECT_EQ(estimate.SharePercent(), std::nullopt);
    const std::pair<double, int> fed[] = {{0.1, 10}, {0.3, 30}, {0.2, 30},
                                          {1.5, 99}, {0.9, 99}, {std::numeric_limits<double>::quiet_NaN(), 99}};
    for (const auto& [share, shown] : fed) {
        estimate.Update(10.0, share);
        EXPECT_EQ(estimate.SharePercent(), shown) << share;
    }
}

TEST(TimeLeftEstimate, WaitsThenSmoothsAndNeverRises)
{
    TTimeLeftEstimate estimate;
    // Too early, or nothing found yet, or no sensible figures: no estimate.
    estimate.Update(1.0, 0.2);
    estimate.Update(5.0, 0.0);
    estimate.Update(std::numeric_limits<double>::quiet_NaN(), 0.5);
    estimate.Update(5.0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(estimate.SecondsLeft(), std::nullopt);

    // A steady scan: a quarter in 4 s, so 12 s left.
    estimate.Update(4.0, 0.25);
    ASSERT_TRUE(estimate.SecondsLeft());
    EXPECT_EQ(*estimate.SecondsLeft(), 12);

    // The rate drops sharply (a slow folder), then recovers, then the scan passes the used space:
    // the figure moves gently, never rises and never goes below 0.
    std::vector<std::int64_t> shown;
    double share = 0.25;
    for (int tick = 1; tick <= 200; ++tick) {
        const double elapsed = 4.0 + tick * 0.25;
        share += tick < 40 ? 0.0001 : 0.01;
        estimate.Update(elapsed, share);
        shown.push_back(*estimate.SecondsLeft());
    }
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(shown[i], shown[i - 1]) << "tick " << i;
        EXPECT_GE(shown[i], 0);
    }
    EXPECT_GE(shown[0], 11) << "one slow tick does not empty the estimate";
    EXPECT_EQ(shown.back(), 0) << "all found: nothing left";
}
