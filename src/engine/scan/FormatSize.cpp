// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/FormatSize.h"

#include <limits>
#include <locale>

namespace {

// Integer digits in groups of three separated by a single blank, whatever the locale says.
std::string GroupDigits(std::uint64_t aValue)
{
    std::string digits = std::to_string(aValue);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i + 3 - lead) % 3 == 0)
            out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace

namespace formatsize_detail {

std::uint64_t RoundedHundredths(std::uint64_t aBytes, std::uint64_t aUnit)
{
    // (aBytes * 100 + aUnit / 2) / aUnit without a product wider than 64 bits: the whole units
    // first, then the remainder, whose hundredths stay far below the limit.
    const std::uint64_t whole = aBytes / aUnit;
    const std::uint64_t rest = aBytes % aUnit;
    return whole * 100 + (rest * 100 + aUnit / 2) / aUnit;
}

} // namespace formatsize_detail

namespace {

// aBytes / aUnit with up to two decimals, halves rounded away from zero; exact integer arithmetic.
std::string FormatDecimal(std::uint64_t aBytes, std::uint64_t aUnit, const std::string& aSep)
{
    const std::uint64_t hundredths = formatsize_detail::RoundedHundredths(aBytes, aUnit);
    const std::uint64_t whole = hundredths / 100;
    auto frac = static_cast<unsigned>(hundredths % 100);
    std::string out = GroupDigits(whole);
    if (frac != 0) {
        out += aSep;
        out.push_back(static_cast<char>('0' + frac / 10));
        if (frac % 10 != 0)
            out.push_back(static_cast<char>('0' + frac % 10));
    }
    return out;
}

std::string DetectDecimalSeparator()
{
    try {
        const std::locale user("");
        const char sep = std::use_facet<std::numpunct<char>>(user).decimal_point();
        if (sep != '\0')
            return std::string(1, sep);
    } catch (const std::exception&) {
        // An unknown locale name in the environment: fall back to the point.
    }
    return ".";
}

std::string FormatMagnitude(std::uint64_t n, const std::string& aDecimalSeparator)
{
    constexpr std::uint64_t kKB = 1024, kMB = kKB << 10, kGB = kMB << 10, kTB = kGB << 10;
    if (n < kKB)
        return GroupDigits(n) + " B";
    if (n < kMB)
        return GroupDigits(n / kKB) + " KB"; // truncated, never rounded up
    if (n < kGB)
        return FormatDecimal(n, kMB, aDecimalSeparator) + " MB";
    if (n < kTB)
        return FormatDecimal(n, kGB, aDecimalSeparator) + " GB";
    return FormatDecimal(n, kTB, aDecimalSeparator) + " TB";
}

} // namespace

std::string FormatCount(std::uint64_t aCount) { return GroupDigits(aCount); }

const std::string& LocaleDecimalSeparator()
{
    static const std::string sep = DetectDecimalSeparator();
    return sep;
}

std::string FormatSize(std::int64_t aBytes) { return FormatSize(aBytes, LocaleDecimalSeparator()); }

std::string FormatSize(std::int64_t aBytes, const std::string& aDecimalSeparator)
{
    // Negative counts never occur for real sizes; they are shown with a sign rather than wrapped.
    if (aBytes < 0)
        return "-" + FormatMagnitude(0 - static_cast<std::uint64_t>(aBytes), aDecimalSeparator);
    return FormatMagnitude(static_cast<std::uint64_t>(aBytes), aDecimalSeparator);
}

std::string FormatSignedSize(std::int64_t aDelta)
{
    if (aDelta == 0)
        return FormatSize(0);
    if (aDelta > 0)
        return "+" + FormatSize(aDelta);
    return "\u2212" +
        FormatSize(aDelta == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                      : -aDelta);
}
