// SPDX-License-Identifier: GPL-3.0-or-later
// Arithmetic that stops at the type's limits instead of wrapping.
#pragma once

#include <limits>
#include <type_traits>

// a + b, or the type's largest (smallest) value where the sum would overflow (underflow).
template <typename T>
constexpr T SaturatedAdd(T a, T b)
{
    static_assert(std::is_integral_v<T>);
    T sum{};
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    return sum;
}
