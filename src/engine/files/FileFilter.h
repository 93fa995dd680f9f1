// SPDX-License-Identifier: GPL-3.0-or-later
// Which files a query keeps by size, age and extension: bigger than a size, older or newer than a
// number of days before "now", of given extensions. All limits are strict: a file of exactly the
// size, or exactly the number of days old, is not bigger, older or newer.
#pragma once

#include "engine/files/FilterValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TFileFilterRules {
    std::optional<std::int64_t> LargerThan; // bytes
    std::optional<TDayLimit> OlderThan;     // changed longer ago than this
    std::optional<TDayLimit> NewerThan;     // changed less long ago than this
    std::vector<std::string> Types;         // lower-case extensions (FileExtension.h); none: any file
};

class TFileFilter {
public:
    // aNow: the moment ages are counted from, seconds since 1970 UTC.
    TFileFilter(const TFileFilterRules& aRules, std::int64_t aNow);

    // Whether a file of aSize bytes, changed last at aModified (seconds since 1970 UTC), with the
    // name aName passes every rule. A file changed after now is newer than any number of days and
    // older than none. Allocates nothing.
    bool Accepts(std::int64_t aSize, std::int64_t aModified, std::string_view aName) const;

private:
    std::optional<std::int64_t> FLargerThan;
    std::optional<std::int64_t> FChangedBefore; // older: changed before this second
    std::optional<std::int64_t> FChangedAfter;  // newer: changed after this second
    std::vector<std::string> FTypes;
};
