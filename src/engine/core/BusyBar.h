// SPDX-License-Identifier: GPL-3.0-or-later
// The busy bar that the screens show while something runs for an unknown time: where it stands,
// how it moves, and its geometry and colours inside a track, without any widget.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kProgressIndexMax = 125;

// Where the bar stands (0..kProgressIndexMax) and the way it moves.
struct TBusyBarPosition {
    std::int32_t Index = 0;
    std::int32_t Direction = 1; // +1 or -1

    // One tick back and forth between the ends, holding for one tick at each end.
    void Bounce();
    // One tick towards the end, then from the start again.
    void Wrap();
};

// Left and right margins of a bar inside its track, in the track's units.
struct TBarMargins {
    float Left = 0;
    float Right = 0;
};

// The busy bar at index aIndex (0..125) in a track aTrackWidth wide: it grows from the left edge
// to a quarter of the track, slides right, then shrinks into the right edge.
TBarMargins BusyBarMargins(std::int32_t aIndex, float aTrackWidth);

struct TBarColours {
    std::uint32_t From; // first gradient point (bottom), 0xAARRGGBB
    std::uint32_t To;   // last gradient point (top)
    std::uint32_t Text; // the text under the bar
};

// The busy bar's colours.
TBarColours BusyBarColours();
