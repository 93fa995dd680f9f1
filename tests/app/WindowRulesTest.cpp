// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/app/WindowRules.h"

#include <gtest/gtest.h>

TEST(WindowRules, RoundHalfEvenSendsHalvesToTheEvenNeighbour)
{
    const struct {
        double In;
        int Out;
    } cases[] = {
        {0.5, 0},   {1.5, 2},  {2.5, 2},  {3.5, 4},     {-2.5, -2},
        {-3.5, -4}, {1.49, 1}, {1.51, 2}, {245.5, 246}, {244.5, 244},
    };
    // The input is streamed into each failure message, so a failing row names the value that
    // broke.
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
}

TEST(WindowRules, CenterInAreaRoundsHalvesToEven)
{
    // Here (1280 - 790) / 2 = 245 and (800 - 520) / 2 = 140 are whole, so no rounding takes place.
    EXPECT_EQ(CenterInArea({0, 0, 1280, 800}, 790, 520).X, 245);
    EXPECT_EQ(CenterInArea({0, 0, 1280, 800}, 790, 520).Y, 140);
    // (1281 - 790) / 2 = 245.5 -> 246; (1279 - 790) / 2 = 244.5 -> 244
    EXPECT_EQ(CenterInArea({0, 0, 1281, 800}, 790, 520).X, 246);
    EXPECT_EQ(CenterInArea({0, 0, 1279, 800}, 790, 520).X, 244);
    // The work area's own offset (a bar at the left or top) is kept.
    const TPointI p = CenterInArea({64, 27, 1216, 773}, 790, 520);
    // The free width (1216 - 790) / 2 = 213 is whole and is added to the area's left edge of 64.
    EXPECT_EQ(p.X, 64 + 213);
    // The free height is (773 - 520) / 2; the half is rounded to even before the area's top of 27
    // is added.
    EXPECT_EQ(p.Y, 27 + 126); // 126.5 -> 126
    // A window larger than the area goes above and left of it, still centred.
    EXPECT_EQ(CenterInArea({0, 0, 800, 600}, 1001, 601).X, -100); // -100.5 -> -100
    EXPECT_EQ(CenterInArea({0, 0, 800, 600}, 1003, 601).X, -102); // -101.5 -> -102
}

// A window never starts, and is never centred, outside the work area: too large a window shrinks
// to the area, down to its floor, and its top-left corner stays inside.
TEST(WindowRules, PlaceInAreaKeepsTheWindowInsideTheWorkArea)
{
    // W and H are the wanted size, MinW and MinH the floor the window may not shrink below, and
    // Out the expected rectangle.
    const struct {
        const char* Name;
        TRectI Area;
        int W, H, MinW, MinH;
        TRectI Out;
    } cases[] = {
        {"fits: centred as before", {0, 0, 1280, 800}, 790, 520, 320, 240, {245, 140, 790, 520}},
        {"fits with a bar at the top", {0, 27, 1280, 773}, 790, 520, 320, 240, {245, 27 + 126, 790, 520}},
        {"exactly the area", {10, 20, 790, 520}, 790, 520, 320, 240, {10, 20, 790, 520}},
        {"scale 2 on 1280 x 800", {0, 0, 640, 400}, 790, 520, 160, 120, {0, 0, 640, 400}},
        {"too wide only", {0, 0, 700, 800}, 790, 520, 320, 240, {0, 140, 700, 520}},
        {"too high only, area offset", {100, 50, 1280, 400}, 790, 520, 320, 240, {100 + 245, 50, 790, 400}},
        {"area below the floor: floor, top-left", {-200, 30, 300, 200}, 790, 520, 320, 240, {-200, 30, 320, 240}},
        {"one pixel too large", {0, 0, 789, 519}, 790, 520, 0, 0, {0, 0, 789, 519}},
    };
    // Each axis is handled on its own. In "too wide only", 790 > 700, so the width shrinks to 700
    // and the left edge sits at the area's 0. The height still fits and is centred: (800 - 520) /
    // 2 = 140. In "area below the floor", the floor of 320 x 240 is larger than the 300 x 200
    // area, so the floor size is placed at the area's top-left corner.
    for (const auto& c : cases) {
        const TRectI r = PlaceInArea(c.Area, c.W, c.H, c.MinW, c.MinH);
        EXPECT_EQ(r.Left, c.Out.Left) << c.Name;
        EXPECT_EQ(r.Top, c.Out.Top) << c.Name;
        EXPECT_EQ(r.Width, c.Out.Width) << c.Name;
        EXPECT_EQ(r.Height, c.Out.Height) << c.Name;
        // Besides the exact values, every row checks that the top-left corner never lies left of
        // or above the area.
        EXPECT_GE(r.Left, c.Area.Left) << c.Name;
        EXPECT_GE(r.Top, c.Area.Top) << c.Name;
    }
}

// The width is half the screen times 0.9, rounded half to even: 1000 gives 500 * 0.9 = 450, and
// 790 gives 395 * 0.9.
TEST(WindowRules, IllustrationWidthIsNinetyPercentOfHalfTheScreen)
{
    EXPECT_EQ(IllustrationWidth(1000), 450);
    EXPECT_EQ(IllustrationWidth(790), 356); // 355.5 -> 356
    EXPECT_EQ(IllustrationWidth(770), 346); // 346.5 -> 346
    EXPECT_EQ(IllustrationWidth(0), 0);
}

TEST(WindowRules, MinimumWindowIs320By240DevicePixels)
{
    // The logical floor is 320 x 240 divided by the scale and rounded up. At 1.5, 320 / 1.5 =
    // 213.33 gives 214, and 240 / 1.5 = 160 exactly. A scale of 0 gives back the device size
    // unchanged.
    const struct {
        double Dpr;
        int W;
        int H;
    } cases[] = {
        {1.0, 320, 240}, {2.0, 160, 120}, {1.25, 256, 192}, {1.5, 214, 160}, {0.0, 320, 240},
    };
    for (const auto& c : cases) {
        const TPointI m = MinWindowLogicalSize(c.Dpr);
        EXPECT_EQ(m.X, c.W) << c.Dpr;
        EXPECT_EQ(m.Y, c.H) << c.Dpr;
        // The product check is skipped for scale 0. It shows why the value is rounded up: 214 *
        // 1.5 = 321 reaches 320, whereas 213 would give only 319.5.
        if (c.Dpr > 0) {
            EXPECT_GE(m.X * c.Dpr, 320.0);
            EXPECT_GE(m.Y * c.Dpr, 240.0);
        }
    }
}

TEST(WindowRules, FrameHitTestCornersBeforeStrips)
{
    const int w = 790, h = 520;
    // The frame is five pixels thick on a 790 x 520 window. Columns 0..4 and 785..789 are the side
    // strips, and rows 0..4 and 515..519 are the top and bottom strips. The corners are only the 5
    // x 5 squares where two strips meet, so (0, 5) is already left and (5, 0) is already top.
    // Points outside the window, such as x = -1 or x = 790, count as client.
    const struct {
        int X, Y;
        THitArea Area;
    } cases[] = {
        {0, 0, THitArea::haTopLeft},    {4, 4, THitArea::haTopLeft},      {785, 0, THitArea::haTopRight},
        {789, 4, THitArea::haTopRight}, {0, 519, THitArea::haBottomLeft}, {789, 519, THitArea::haBottomRight},
        {0, 5, THitArea::haLeft},       {4, 300, THitArea::haLeft},       {0, 514, THitArea::haLeft},
        {789, 300, THitArea::haRight},  {785, 300, THitArea::haRight},    {784, 300, THitArea::haClient},
        {300, 519, THitArea::haBottom}, {300, 515, THitArea::haBottom},   {300, 514, THitArea::haClient},
        {5, 0, THitArea::haTop},        {784, 4, THitArea::haTop},        {5, 5, THitArea::haClient},
        {400, 260, THitArea::haClient}, {-1, 300, THitArea::haClient},    {790, 300, THitArea::haClient},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameHitTest(c.X, c.Y, w, h), c.Area) << c.X << "," << c.Y;
}

TEST(WindowRules, PartNamesAnswerRegardlessOfCase)
{
    // The name lookup ignores case. "icon" stands for the system menu.
    EXPECT_EQ(HitAreaForPartName("caption"), THitArea::haCaption);
    EXPECT_EQ(HitAreaForPartName("Caption"), THitArea::haCaption);
    EXPECT_EQ(HitAreaForPartName("ICON"), THitArea::haSysMenu);
    EXPECT_EQ(HitAreaForPartName("left"), THitArea::haLeft);
    EXPECT_EQ(HitAreaForPartName("Right"), THitArea::haRight);
    EXPECT_EQ(HitAreaForPartName("top"), THitArea::haTop);
    EXPECT_EQ(HitAreaForPartName("bottom"), THitArea::haBottom);
    // Names without a frame part, and the empty name, fall back to the client area.
    EXPECT_EQ(HitAreaForPartName("max"), THitArea::haClient);
    EXPECT_EQ(HitAreaForPartName(""), THitArea::haClient);
}

// Only builds strictly above 21990 are renamed, so 21990 itself keeps the old text. The product
// name and the version number are renamed separately: in the lower-case row the name is not
// matched, but the version is still changed.
TEST(WindowRules, Windows11NamingAboveBuild21990)
{
    const struct {
        const char* In;
        int Build;
        const char* Out;
    } cases[] = {
        {"Windows 10 Pro (Version 10.0, Build 22000, 64-bit Edition)", 22000,
         "Windows 11 Pro (Version 11.0, Build 22000, 64-bit Edition)"},
        {"Windows 10 Pro (Version 10.0, Build 21991, 64-bit Edition)", 21991,
         "Windows 11 Pro (Version 11.0, Build 21991, 64-bit Edition)"},
        {"Windows 10 Pro (Version 10.0, Build 21990, 64-bit Edition)", 21990,
         "Windows 10 Pro (Version 10.0, Build 21990, 64-bit Edition)"},
        {"Windows 10 Home Service Pack 1 (Version 10.0, Build 19045, 32-bit Edition)", 19045,
         "Windows 10 Home Service Pack 1 (Version 10.0, Build 19045, 32-bit Edition)"},
        // Only the first occurrence of each is renamed, and the match is case-sensitive.
        {"Windows 10 on Windows 10 (Version 10.0, Build 22621, 64-bit Edition)", 22621,
         "Windows 11 on Windows 10 (Version 11.0, Build 22621, 64-bit Edition)"},
        {"windows 10 (Version 10.0, Build 22631, 64-bit Edition)", 22631,
         "windows 10 (Version 11.0, Build 22631, 64-bit Edition)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyWindows11Naming(c.In, c.Build), c.Out) << c.In;
}

TEST(WindowRules, WindowTitleJoinsCaptionVersionAndSystem)
{
    // The title is caption, a space, the version, " - ", and then the system text unchanged.
    EXPECT_EQ(
        BuildWindowTitle("Quarvel", "0.1.0", "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"),
        "Quarvel 0.1.0 - Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)");
}
