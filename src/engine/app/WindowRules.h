// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the main window and its title bar, kept free of Qt so that it can be tested
// on its own: rounding, centring, the illustration width, the size floor, the frame hit test and
// the title text.
#pragma once

#include <cstdint>
#include <string>

// Rounds to the nearest integer; an exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double aValue);

struct TRectI {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

struct TPointI {
    int X = 0;
    int Y = 0;
};

// Top-left corner that centres a aWidth x aHeight window in aArea (halves to even).
TPointI CenterInArea(const TRectI& aArea, int aWidth, int aHeight);

// Where a window of aWidth x aHeight goes in the work area aArea: centred (halves to even), but
// never larger than the area and never beyond its top or left edge, so that the title bar stays
// reachable. A window too large for the area gets the largest size that fits, not below
// aMinWidth x aMinHeight (the window's size floor).
TRectI PlaceInArea(const TRectI& aArea, int aWidth, int aHeight, int aMinWidth = 0, int aMinHeight = 0);

// The welcome illustration's width for a screen aScreenWidth wide: width / 2 * 0.9, halves to even.
int IllustrationWidth(int aScreenWidth);

// The smallest window: 320 x 240 device pixels, expressed in logical pixels for a device pixel
// ratio (rounded up so that the device size never falls below the floor).
inline constexpr int kMinWindowDeviceWidth = 320;
inline constexpr int kMinWindowDeviceHeight = 240;
TPointI MinWindowLogicalSize(double aDevicePixelRatio);

// What lies under the mouse, in the terms of the title bar.
enum class THitArea : std::uint8_t {
    haClient,
    haCaption,
    haSysMenu,
    haLeft,
    haRight,
    haTop,
    haBottom,
    haTopLeft,
    haTopRight,
    haBottomLeft,
    haBottomRight,
};

inline constexpr int kResizeFrameWidth = 5;

// The frame test used where no control takes the mouse: the 5 x 5 corners first (top left, top
// right, bottom left, bottom right), then the left, right, bottom and top strips; elsewhere client.
// aX, aY are client coordinates of a client area aWidth x aHeight.
THitArea FrameHitTest(int aX, int aY, int aWidth, int aHeight);

// The answer for a named title-bar part ("caption", "icon", "left", ...; case-insensitive);
// any other name is client area.
THitArea HitAreaForPartName(const std::string& aName);

// On Windows builds above 21990 the system still calls itself Windows 10: the first "Windows 10"
// becomes "Windows 11" and then the first "10." becomes "11." (case-sensitive, once each).
// Other texts, and lower builds, come back unchanged.
std::string ApplyWindows11Naming(const std::string& aOsText, int aBuild);

// "<caption> <version> - <os text>"
std::string BuildWindowTitle(const std::string& aCaption, const std::string& aVersion, const std::string& aOsText);
