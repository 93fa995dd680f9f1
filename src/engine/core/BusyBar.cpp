// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/BusyBar.h"

#include <algorithm>

void TBusyBarPosition::Bounce()
{
    Index += Direction;
    // Overshooting an end clamps back and reverses, so the index repeats there once: 125 moving up
    // becomes 126, then 125 again with Direction -1.
    if (Index > kProgressIndexMax) {
        Index = kProgressIndexMax;
        Direction = -1;
    } else if (Index < 0) {
        Index = 0;
        Direction = 1;
    }
}

void TBusyBarPosition::Wrap() { Index = Index >= kProgressIndexMax ? 0 : Index + 1; }

TBarMargins BusyBarMargins(std::int32_t aIndex, float aTrackWidth)
{
    const std::int32_t index = std::clamp(aIndex, 0, kProgressIndexMax);
    const float i = static_cast<float>(index);
    TBarMargins m;
    // For example, index 50 in a 200-wide track gives Left 50 and Right 100, a bar 50 wide.
    m.Left = index <= 25 ? 0.0f : aTrackWidth * (i - 25.0f) / 100.0f;
    m.Right = index > 100 ? 0.0f : aTrackWidth * (1.0f - i / 100.0f);
    return m;
}

TBarColours BusyBarColours() { return {0xFF008B8B, 0xFF00FFFF, 0xFF939393}; }
