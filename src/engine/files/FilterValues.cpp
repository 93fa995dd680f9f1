// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/FilterValues.h"

#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"

#include "platform/StringUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace {

// The largest size ParseSize returns; anything beyond it is reported as too big.
constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();

// "123" or "123.456": the whole part, and the digits after the point as a number with their count.
struct TDecimal {
    std::uint64_t Whole = 0;
    std::uint64_t Fraction = 0;
    int FractionDigits = 0;
};

bool IsDigits(std::string_view aText)
{
    // An empty part counts as no digits, so ParseDecimal rejects "", ".5" and "5.".
    return !aText.empty() && std::all_of(aText.begin(), aText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Up to aMaxWholeDigits digits, then optionally '.' and one to aMaxFractionDigits digits.
std::optional<TDecimal> ParseDecimal(std::string_view aText, std::size_t aMaxWholeDigits,
                                     std::size_t aMaxFractionDigits)
{
    const std::size_t point = aText.find('.');
    const std::string_view whole = aText.substr(0, point);
    // The whole part ends at the first dot; a second dot falls into the fraction and fails
    // IsDigits, so "1.2.3" is rejected.
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : aText.substr(point + 1);
    if (!IsDigits(whole) || whole.size() > aMaxWholeDigits ||
        (point != std::string_view::npos && !IsDigits(fraction)) || fraction.size() > aMaxFractionDigits)
        return std::nullopt;
    TDecimal decimal;
    // The digit limits checked above keep the value in range: 19 digits stay below 2^64, so
    // from_chars cannot overflow here.
    std::from_chars(whole.data(), whole.data() + whole.size(), decimal.Whole);
    if (!fraction.empty())
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), decimal.Fraction);
    decimal.FractionDigits = static_cast<int>(fraction.size());
    return decimal;
}

std::uint64_t PowerOfTen(int aDigits)
{
    std::uint64_t power = 1;
    for (int i = 0; i < aDigits; ++i)
        power *= 10;
    return power;
}

// The unit a size's suffix names, 0 for none known.
std::uint64_t SizeUnit(std::string_view aSuffix)
{
    // Shifts of 1024: "" and "b" mean bytes, and "ib" counts only after a letter, so "MiB" lowers
    // to "mib" and gives 1 << 20, while "iB" alone gives 0.
    static constexpr std::array<std::pair<std::string_view, int>, 5> kUnits{
        {{"", 0}, {"k", 10}, {"m", 20}, {"g", 30}, {"t", 40}}};
    const std::string lower = AsciiLower(aSuffix);
    for (const auto& [letter, shift] : kUnits) {
        const std::string letterOnly(letter);
        if (lower == letterOnly || lower == letterOnly + "b" || (shift > 0 && lower == letterOnly + "ib"))
            return std::uint64_t{1} << shift;
    }
    return 0;
}

} // namespace

std::optional<std::int64_t> ParseSize(std::string_view aText, std::string& aError)
{
    // The suffix starts at the first byte that is neither a digit nor a point: "1.5G" splits into
    // "1.5" and "G"; no suffix gives SizeUnit("") and so the unit 1.
    const std::size_t suffixAt = aText.find_first_not_of("0123456789.");
    const std::string_view number = aText.substr(0, suffixAt);
    const std::uint64_t unit =
        SizeUnit(suffixAt == std::string_view::npos ? std::string_view() : aText.substr(suffixAt));
    // 19 digits keep the whole part within 64 bits; six after the point keep fraction * unit so.
    const std::optional<TDecimal> decimal = ParseDecimal(number, 19, 6);
    if (!decimal || unit == 0) {
        aError = FillPlaceholders(
            Translate(
                "Not a size: %s (a number of bytes, or with K, M, G or T for powers of 1024, such as 500M or 1.5G)"),
            {std::string(aText)});
        return std::nullopt;
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(kMaxBytes);
    // The fraction scaled by the unit, truncated: "1.5G" gives 5 * 2^30 / 10 = 536870912; with at
    // most six digits and a unit of at most 2^40 it stays below 2^60, and for plain bytes it is 0.
    const std::uint64_t part = decimal->Fraction * unit / PowerOfTen(decimal->FractionDigits);
    // Checked without wrapping: Whole is first bounded by limit / unit so that Whole * unit fits,
    // then compared with the room left after part.
    if (decimal->Whole > limit / unit || decimal->Whole * unit > limit - part) {
        aError = FillPlaceholders(Translate("The size is too big: %s"), {std::string(aText)});
        return std::nullopt;
    }
    return static_cast<std::int64_t>(decimal->Whole * unit + part);
}

std::optional<TDayLimit> ParseDays(std::string_view aText, std::string& aError)
{
    constexpr std::uint64_t kDay = 86400;
    const std::optional<TDecimal> decimal = ParseDecimal(aText, 9, 9);
    if (!decimal) {
        aError = FillPlaceholders(Translate("Not a number of days: %s (such as 30 or 0.5)"), {std::string(aText)});
        return std::nullopt;
    }
    const std::uint64_t scale = PowerOfTen(decimal->FractionDigits);
    TDayLimit limit;
    // Under a billion whole days and a fraction under a billion, both products stay below 2^47;
    // "0.5" gives 43200 seconds.
    limit.Seconds = static_cast<std::int64_t>(decimal->Whole * kDay + decimal->Fraction * kDay / scale);
    // True when the division above dropped a remainder: "0.00001" gives Seconds 0 and Fraction
    // true.
    limit.Fraction = decimal->Fraction * kDay % scale != 0;
    return limit;
}

std::optional<std::vector<std::string>> ParseExtensions(std::string_view aText, std::string& aError)
{
    std::vector<std::string> extensions;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = aText.find(',', start);
        // When no comma follows, comma - start runs past the end and substr stops at the end of
        // the text, taking the last item.
        std::string_view item = Trim(aText.substr(start, comma - start), " \t");
        if (item.starts_with('.'))
            item.remove_prefix(1);
        // An empty item, a lone dot and a trailing comma all fail here, as does "..": one dot is
        // removed and the second remains.
        if (item.empty() || item.find_first_of("./") != std::string_view::npos) {
            // The message quotes the item as written, with its dot and letter case kept.
            aError = FillPlaceholders(Translate("Not an extension: '%s'"),
                                      {std::string(Trim(aText.substr(start, comma - start), " \t"))});
            return std::nullopt;
        }
        std::string lower = AsciiLower(item);
        // Duplicates are judged after lowering, so "JPG,jpg" keeps one "jpg" in its first place.
        if (std::find(extensions.begin(), extensions.end(), lower) == extensions.end())
            extensions.push_back(std::move(lower));
        if (comma == std::string_view::npos)
            return extensions;
        start = comma + 1;
    }
}
