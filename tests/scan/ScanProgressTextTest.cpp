// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a running and a finished scan, and the estimate of the time left.
#include "scan/ScanProgressText.h"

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
}

TEST(ScanProgressText, UsedShareAndTimes)
{
    EXPECT_EQ(UsedSharePercent(10, 0), std::nullopt) << "no used space known";
    EXPECT_EQ(UsedSharePercent(10, -5), std::nullopt);
    EXPECT_EQ(UsedSharePercent(0, 100), 0);
    EXPECT_EQ(UsedSharePercent(-1, 100), 0);
    EXPECT_EQ(UsedSharePercent(999, 1000), 99) << "rounded down: 100 only when all is found";
    EXPECT_EQ(UsedSharePercent(5000, 1000), 100) << "lengths beyond the blocks used stop at 100";
    EXPECT_EQ(UsedSharePercent(std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max()),
              99);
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
