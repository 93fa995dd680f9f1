// SPDX-License-Identifier: GPL-3.0-or-later
// What the results header says about its totals: when the drive's used space shows, when a gap
// between it and what the scan found is worth a word, which causes are named, and the lower bound.
#include "engine/results/ResultsHeader.h"

#include <gtest/gtest.h>

namespace {

// Sizes in the table are decimal, so 951 * kGB / 10 is 95.1 GB.
constexpr std::int64_t kGB = 1'000'000'000;
constexpr std::int64_t kMB = 1'000'000;

using C = TGapCause;

// One row of the table: the facts handed to DecideResultsHeader and what the header must decide
// from them.
struct TCase {
    const char* Name;
    TTotalsFacts Facts;
    bool ShowUsed;
    bool Gap;
    std::vector<TGapCause> Causes;
    bool LowerBound;
};

} // namespace

TEST(ResultsHeader, DecidesWhatTheHeaderSays)
{
    // The two threshold rows put the cut between a 4.9 GB and a 5.1 GB shortfall against 100 GB in
    // use. The nearly empty drive shows that a large share of a few megabytes is still no gap. In
    // the first row the sixth fact is 3 yet no cause is named, because the second fact is false
    // and the used figure stays hidden.
    const TCase cases[] = {
        {"a folder shows only its total", {50 * kGB, false, 20 * kGB, 0, 0, 3}, false, false, {}, false},
        {"a folder with unreadable folders is a lower bound",
         {50 * kGB, false, 20 * kGB, 4, 0, 0},
         false,
         false,
         {},
         true},
        {"drive root, used not known", {50 * kGB, true, -1, 0, 0, 0}, false, false, {}, false},
        {"drive root, figures agree", {100 * kGB, true, 102 * kGB, 0, 0, 0}, true, false, {}, false},
        {"drive root, just under the threshold", {951 * kGB / 10, true, 100 * kGB, 0, 0, 0}, true, false, {}, false},
        {"drive root, just over the threshold",
         {949 * kGB / 10, true, 100 * kGB, 0, 0, 0},
         true,
         true,
         {C::gcMetadata},
         false},
        {"found less, every cause",
         {60 * kGB, true, 100 * kGB, 12, 1'000'000, 2},
         true,
         true,
         {C::gcUnreadable, C::gcSizeLimit, C::gcMountsInside, C::gcMetadata},
         true},
        {"found less, only the limit",
         {10 * kGB, true, 100 * kGB, 0, 100'000'000, 0},
         true,
         true,
         {C::gcSizeLimit, C::gcMetadata},
         false},
        {"found more: sparse files and hard links",
         {78 * kGB, true, 22 * kGB, 0, 0, 5},
         true,
         true,
         {C::gcFullLengths},
         false},
        {"found more, with unreadable folders",
         {78 * kGB, true, 22 * kGB, 3, 0, 0},
         true,
         true,
         {C::gcFullLengths},
         true},
        {"nothing found on a used drive", {0, true, 5 * kGB, 0, 0, 0}, true, true, {C::gcMetadata}, false},
        {"a nearly empty drive: a large share but a few megabytes",
         {2 * kMB, true, 12 * kMB, 0, 0, 0},
         true,
         false,
         {},
         false},
        {"an empty drive", {0, true, 0, 0, 0, 0}, true, false, {}, false},
    };
    // SCOPED_TRACE puts the row's name on any failure, so a mismatch points to its case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TResultsHeader h = DecideResultsHeader(c.Facts);
        EXPECT_EQ(h.ShowUsed, c.ShowUsed);
        EXPECT_EQ(h.GapWorthSaying, c.Gap);
        // Causes are compared as a sequence, so each expected list also fixes the order in which
        // causes are named.
        EXPECT_EQ(h.Causes, c.Causes);
        // A note is written exactly when the gap is worth saying, and the lower-bound text exactly
        // when it is expected.
        EXPECT_EQ(h.Note.empty(), !c.Gap);
        EXPECT_EQ(h.LowerBound.empty(), !c.LowerBound);
    }
}

TEST(ResultsHeader, NamesTheCausesInWords)
{
    // The same facts as the table's "every cause" row, so the note names all four causes in that
    // order.
    const TResultsHeader less = DecideResultsHeader({60 * kGB, true, 100 * kGB, 12, 1'000'000, 2});
    EXPECT_EQ(less.Note,
              "The scan found less than the drive has in use. Likely causes: folders that could not be "
              "read; files at or below the size limit, which were not counted; files hidden under "
              "folders where other drives are mounted; space the file system keeps for itself "
              "(folders, journal, the unused ends of blocks).");
    EXPECT_EQ(less.LowerBound, "12 folders could not be read: the sizes shown are lower bounds");
    // A count of 1 takes the singular, even outside a drive root and with the used figure unknown
    // (-1).
    EXPECT_EQ(DecideResultsHeader({0, false, -1, 1, 0, 0}).LowerBound,
              "1 folder could not be read: the sizes shown are lower bounds");
    // More found than used gives only the full-lengths note, and with no unreadable folders no
    // lower bound.
    const TResultsHeader more = DecideResultsHeader({78 * kGB, true, 22 * kGB, 0, 0, 0});
    EXPECT_EQ(more.Note,
              "The scan found more than the drive has in use: sparse and compressed files count at "
              "their full length, and a hard-linked file in each folder that lists it.");
}

TEST(ResultsHeader, CountsOnlyDrivesMountedBelowTheRoot)
{
    // Only the mount path matters here; the other fields are filler.
    const auto drive = [](const char* aPath) { return TDriveInfo{"", "", aPath, 1, 1, TDriveKind::dkFixed}; };
    const std::vector<TDriveInfo> drives{drive("/"),         drive("/home"),      drive("/boot/efi"),
                                         drive("/mnt/data"), drive("/mnt/data2"), drive("/mnt/data/inner")};
    // The root itself is not counted, so 5 of the 6 mounts lie below "/".
    EXPECT_EQ(CountMountsInside("/", drives), 5u);
    // The match is by whole path components: "/mnt/data2" shares the prefix text but is not below
    // "/mnt/data".
    EXPECT_EQ(CountMountsInside("/mnt/data", drives), 1u); // not /mnt/data2, not itself
    // A trailing slash on the root gives the same count.
    EXPECT_EQ(CountMountsInside("/mnt/data/", drives), 1u);
    EXPECT_EQ(CountMountsInside("/home", drives), 0u);
}
