// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/app/WindowRules.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>

int RoundHalfEven(double aValue)
{
    // nearbyint follows the current rounding mode; force round-to-nearest-even for this call only.
    const int old = std::fegetround();
    // Restoring old afterwards gives the caller back its rounding mode for all later
    // floating-point work.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(aValue);
    std::fesetround(old);
    return static_cast<int>(r);
}

TPointI CenterInArea(const TRectI& aArea, int aWidth, int aHeight)
{
    // Example: an area 1001 wide at Left 0 with a window 600 wide gives (1001-600)/2 = 200.5,
    // which rounds to 200. A window wider than the area gives a negative offset.
    return {aArea.Left + RoundHalfEven((aArea.Width - aWidth) / 2.0),
            aArea.Top + RoundHalfEven((aArea.Height - aHeight) / 2.0)};
}

TRectI PlaceInArea(const TRectI& aArea, int aWidth, int aHeight, int aMinWidth, int aMinHeight)
{
    // The size is clamped to the area first and then raised to the floor, so the floor wins.
    // Example: an area 800 wide, a window 1200 wide and a minimum of 900 give w = 900; centring
    // gives Left-50, and the max below pulls it back to Left.
    const int w = std::max(std::min(aWidth, aArea.Width), aMinWidth);
    const int h = std::max(std::min(aHeight, aArea.Height), aMinHeight);
    const TPointI p = CenterInArea(aArea, w, h);
    return {std::max(p.X, aArea.Left), std::max(p.Y, aArea.Top), w, h};
}

// Example: 1366 / 2 * 0.9 = 614.7, which gives 615.
int IllustrationWidth(int aScreenWidth) { return RoundHalfEven(aScreenWidth / 2.0 * 0.9); }

TPointI MinWindowLogicalSize(double aDevicePixelRatio)
{
    // A zero, negative or NaN ratio fails the test and is treated as 1.
    const double dpr = aDevicePixelRatio > 0 ? aDevicePixelRatio : 1.0;
    // The 1e-9 stops a floating-point error from pushing an exact quotient up to the next integer.
    // At 1.5, 320/1.5 = 213.33 gives 214, and 214 * 1.5 = 321 device pixels, which is at least
    // 320.
    return {static_cast<int>(std::ceil(kMinWindowDeviceWidth / dpr - 1e-9)),
            static_cast<int>(std::ceil(kMinWindowDeviceHeight / dpr - 1e-9))};
}

THitArea FrameHitTest(int aX, int aY, int aWidth, int aHeight)
{
    const int f = kResizeFrameWidth;
    // Each side is the 5-pixel strip just inside the client edge; points outside the client area
    // fail all four tests and fall through to client.
    const bool left = aX >= 0 && aX < f;
    const bool right = aX >= aWidth - f && aX < aWidth;
    const bool top = aY >= 0 && aY < f;
    const bool bottom = aY >= aHeight - f && aY < aHeight;
    if (left && top)
        return THitArea::haTopLeft;
    if (right && top)
        return THitArea::haTopRight;
    if (left && bottom)
        return THitArea::haBottomLeft;
    if (right && bottom)
        return THitArea::haBottomRight;
    // The side strips leave out the corner squares. In a window smaller than 10 pixels across,
    // these middle ranges are empty.
    const bool midY = aY >= f && aY < aHeight - f;
    const bool midX = aX >= f && aX < aWidth - f;
    if (left && midY)
        return THitArea::haLeft;
    if (right && midY)
        return THitArea::haRight;
    if (bottom && midX)
        return THitArea::haBottom;
    if (top && midX)
        return THitArea::haTop;
    return THitArea::haClient;
}

THitArea HitAreaForPartName(const std::string& aName)
{
    std::string n = aName;
    // Each byte goes through unsigned char so that tolower gets a valid argument for non-ASCII
    // bytes.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (n == "icon")
        return THitArea::haSysMenu;
    if (n == "left")
        return THitArea::haLeft;
    if (n == "right")
        return THitArea::haRight;
    if (n == "top")
        return THitArea::haTop;
    if (n == "bottom")
        return THitArea::haBottom;
    if (n == "caption")
        return THitArea::haCaption;
    return THitArea::haClient;
}

std::string ApplyWindows11Naming(const std::string& aOsText, int aBuild)
{
    // Build 21990 itself is left unchanged; builds from 21991 up are renamed.
    if (aBuild <= 21990)
        return aOsText;
    std::string out = aOsText;
    if (const auto p = out.find("Windows 10"); p != std::string::npos)
        out.replace(p, 10, "Windows 11");
    // The search runs on the already changed text, so it finds the first "10." anywhere, for
    // example the version in "Windows 10 Pro 10.0.22000", which becomes "Windows 11 Pro
    // 11.0.22000".
    if (const auto p = out.find("10."); p != std::string::npos)
        out.replace(p, 3, "11.");
    return out;
}

std::string BuildWindowTitle(const std::string& aCaption, const std::string& aVersion, const std::string& aOsText)
{
    return aCaption + " " + aVersion + " - " + aOsText;
}
