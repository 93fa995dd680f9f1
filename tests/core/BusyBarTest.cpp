// SPDX-License-Identifier: GPL-3.0-or-later
// The busy bar: how it moves, and where it stands inside its track.
#include "engine/core/BusyBar.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BusyBar, BouncesBetweenTheEndsOrWrapsToTheStart)
{
    TBusyBarPosition bounce;
    std::vector<int> seen;
    for (int t = 0; t < 253; ++t) {
        bounce.Bounce();
        seen.push_back(bounce.Index);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[124], 125); // reaches the end,
    EXPECT_EQ(seen[125], 125); // holds there for one tick,
    EXPECT_EQ(seen[126], 124); // and comes back
    EXPECT_EQ(seen[250], 0);
    EXPECT_EQ(seen[251], 0); // holds at the start, too
    EXPECT_EQ(seen[252], 1);
    EXPECT_EQ(bounce.Direction, 1);

    TBusyBarPosition wrap{kProgressIndexMax - 1, 1};
    wrap.Wrap();
    EXPECT_EQ(wrap.Index, kProgressIndexMax);
    wrap.Wrap();
    EXPECT_EQ(wrap.Index, 0);
}

TEST(BusyBar, MarginsForATableOfIndexes)
{
    struct TRow {
        int Index;
        float Left;
        float Right;
    };
    const float w = 200.0f;
    const TRow rows[] = {
        {0, 0, 200},                  // nothing visible yet
        {10, 0, 180},                 // growing from the left edge
        {25, 0, 150},                 // a quarter of the track
        {26, 2, 148},                 // sliding: still a quarter
        {60, 70, 80},  {100, 150, 0}, // at the right edge
        {101, 152, 0},                // shrinking into it
        {125, 200, 0},                // gone
        {-5, 0, 200},                 // out-of-range indexes are clamped
        {400, 200, 0},
    };
    for (const TRow& r : rows) {
        const TBarMargins m = BusyBarMargins(r.Index, w);
        EXPECT_FLOAT_EQ(m.Left, r.Left) << r.Index;
        EXPECT_FLOAT_EQ(m.Right, r.Right) << r.Index;
        if (r.Index >= 26 && r.Index <= 100) {
            EXPECT_FLOAT_EQ(w - m.Left - m.Right, w / 4) << r.Index;
        }
    }
}
