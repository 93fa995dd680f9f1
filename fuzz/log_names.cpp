// SPDX-License-Identifier: GPL-3.0-or-later
// File names found in the log folder and message bytes: the log's name-date reader, its name
// pattern and its UTF-16 conversion take any bytes.
#include "engine/core/AppLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string bytes(reinterpret_cast<const char*>(aData), aSize);
    const std::string utf16 = applog_detail::Utf8ToUtf16Le(bytes);
    if (utf16.size() % 2 != 0 || utf16.size() > 2 * bytes.size())
        std::abort();
    // Days from 30 December 1899 of any date from year 1 to 9999.
    const int days = applog_detail::NameDateDays(bytes);
    if (days < -693593 || days > 2958465)
        std::abort();
    const std::string prefix = bytes.substr(0, bytes.size() % 5);
    if (applog_detail::MatchesCleanPattern(bytes, prefix) &&
        (bytes.find("copy") != std::string::npos || bytes.size() < prefix.size() + 14))
        std::abort();
    return 0;
}
