// SPDX-License-Identifier: GPL-3.0-or-later
// What kinds of files take the space: files and bytes per extension, fed one file at a time, and
// the same grouped into the categories of FileCategory.h. Rows come biggest first.
#pragma once

#include "engine/files/FileCategory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TTypeRow {
    std::string Extension; // lower case; "" for the files without one
    std::uint64_t Files = 0;
    std::int64_t Bytes = 0;
    double Share = 0; // of all bytes fed, 0 to 1 (0 when none were)
};

struct TCategoryRow {
    TFileCategory Category = TFileCategory::fcOther;
    std::uint64_t Files = 0;
    std::int64_t Bytes = 0;
    double Share = 0;
};

class TTypeTotals {
public:
    // One file: its extension as ExtensionOf gives it, and its bytes (negative counts as 0).
    void Add(std::string_view aExtension, std::int64_t aBytes);
    // Takes back one file that was added (a file set aside after the totals were made); an
    // extension left without files has no row any more.
    void Remove(std::string_view aExtension, std::int64_t aBytes);

    // One row per extension met, the most bytes first; equal bytes in the byte order of the
    // extensions.
    std::vector<TTypeRow> Rows() const;
    // One row per category that has files, the most bytes first; equal bytes in the order of
    // TFileCategory.
    std::vector<TCategoryRow> CategoryRows() const;
    std::int64_t TotalBytes() const { return FTotalBytes; }

private:
    struct TTotal {
        std::uint64_t Files = 0;
        std::int64_t Bytes = 0;
    };
    // Looked up by string_view, so that adding a file of a known extension copies nothing.
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view aText) const { return std::hash<std::string_view>{}(aText); }
    };
    std::unordered_map<std::string, TTotal, THash, std::equal_to<>> FTotals;
    std::int64_t FTotalBytes = 0;
};
