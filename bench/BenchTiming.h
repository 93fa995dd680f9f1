// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmark programs share: a steady clock's seconds since a moment, and the median of
// the rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point aStart)
{
    return std::chrono::duration<double>(TClock::now() - aStart).count();
}

// The middle value (the upper one of an even count); aValues must not be empty.
inline double Median(std::vector<double> aValues)
{
    std::sort(aValues.begin(), aValues.end());
    return aValues[aValues.size() / 2];
}

} // namespace bench
