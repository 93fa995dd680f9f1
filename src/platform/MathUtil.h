// SPDX-License-Identifier: GPL-3.0-or-later
// Arithmetic that stops at the type's limits instead of wrapping.
#pragma once

#include <limits>
#include <type_traits>

namespace mathutil_detail {

// SaturatedAdd in plain C++, for compilers without an overflow-checking built-in (and called by
// the tests directly, so that it is checked where the built-in is used).
template <typename T>
constexpr T PortableSaturatedAdd(T a, T b)
{
    static_assert(std::is_integral_v<T>);
    constexpr T kMax = std::numeric_limits<T>::max();
    constexpr T kMin = std::numeric_limits<T>::min();
    if (b > 0 && a > static_cast<T>(kMax - b))
        return kMax;
    if constexpr (std::is_signed_v<T>) {
        if (b < 0 && a < static_cast<T>(kMin - b))
            return kMin;
    }
    return static_cast<T>(a + b);
}

} // namespace mathutil_detail

// a + b, or the type's largest (smallest) value where the sum would overflow (underflow).
template <typename T>
constexpr T SaturatedAdd(T a, T b)
{
    static_assert(std::is_integral_v<T>);
#if defined(__GNUC__)
    T sum{};
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    return sum;
#else
    return mathutil_detail::PortableSaturatedAdd(a, b);
#endif
}
