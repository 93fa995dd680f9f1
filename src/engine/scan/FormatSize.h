// SPDX-License-Identifier: GPL-3.0-or-later
// The one writer of every byte count shown: "0 B", "1 023 KB", "465.76 GB".
#pragma once

#include <cstdint>
#include <string>

// Formats with the decimal separator of the user's locale (read once from LC_ALL / LC_NUMERIC / LANG).
std::string FormatSize(std::int64_t aBytes);
// Same, with an explicit decimal separator (tests, and callers that know the UI locale).
std::string FormatSize(std::int64_t aBytes, const std::string& aDecimalSeparator);
// A change as sizes are shown, with its sign: "+1.20 GB", "−300 MB" (a true minus sign), "0 B".
std::string FormatSignedSize(std::int64_t aDelta);
// A count with its digits in groups of three, as sizes show them: "1 234 567".
std::string FormatCount(std::uint64_t aCount);
// The decimal separator that FormatSize(aBytes) uses.
const std::string& LocaleDecimalSeparator();

namespace formatsize_detail {
// (aBytes * 100 + aUnit / 2) / aUnit, exact, for a unit from 2^7 to 2^50 (sizes use 2^20 to 2^40):
// the hundredths of aUnit in aBytes, halves rounded up. The whole result fits for every aBytes.
std::uint64_t RoundedHundredths(std::uint64_t aBytes, std::uint64_t aUnit);
} // namespace formatsize_detail
