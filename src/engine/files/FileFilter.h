// SPDX-License-Identifier: GPL-3.0-or-later
// Which files a query keeps by size, age and type: bigger than a size, older or newer than a
// number of days before "now", changed within a span of time, of given extensions or of a
// category. The limits in days and bytes are strict: a file of exactly the size, or exactly the
// number of days old, is not bigger, older or newer.
#pragma once

#include "engine/files/FileCategory.h"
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
    // Lower-case extensions (FileExtension.h); "" stands for the files that have none. None: any file.
    std::vector<std::string> Types;
    // The rules below carry initializers, so that rules written in braces need not name them.
    std::optional<TFileCategory> Category = {};     // of this category; "other" takes files without an extension
    std::optional<std::int64_t> ChangedFrom = {};   // changed at this second (since 1970 UTC) or later
    std::optional<std::int64_t> ChangedBefore = {}; // changed before this second
    bool RegularFilesOnly = false;                  // no links or special files
};

class TFileFilter {
public:
    // aNow: the moment ages are counted from, seconds since 1970 UTC.
    TFileFilter(const TFileFilterRules& aRules, std::int64_t aNow);

    // Whether a file of aSize bytes, changed last at aModified (seconds since 1970 UTC), with the
    // name aName passes every rule. aName is empty for a link or a special file: such an entry has
    // no type, so it passes no rule of types or categories, nor RegularFilesOnly. A file changed
    // after now is newer than any number of days and older than none. Allocates nothing.
    bool Accepts(std::int64_t aSize, std::int64_t aModified, std::string_view aName) const;

private:
    std::optional<std::int64_t> FLargerThan;
    std::optional<std::int64_t> FChangedFrom;   // the first second that passes (newer, ChangedFrom)
    std::optional<std::int64_t> FChangedBefore; // the first second that no longer does (older, ChangedBefore)
    std::optional<TFileCategory> FCategory;
    std::vector<std::string> FTypes;
    bool FRegularOnly = false; // also set by a rule of types or categories
};
