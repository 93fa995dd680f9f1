// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen's search: what the user typed (plain text, a pattern or a regular
// expression) and the filters chosen, asked of the scan's record of every file below the folder
// on show or the whole scan. Plain text finds names that contain it; text with '*', '?' or '['
// is a shell pattern for the whole name (as find -iname); a regular expression must match the
// whole name. Case never counts.
#pragma once

#include "engine/files/FileFilter.h"
#include "engine/files/IndexQueries.h"
#include "engine/files/NameMatcher.h"
#include "engine/scan/FileIndex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSearchRequest {
    std::string Text;   // as typed; empty: every file (the filters alone choose)
    bool Regex = false; // Text is a POSIX extended regular expression
    TFileFilterRules Filter;
};

// The name query Text stands for; nothing for an empty text.
std::optional<TNameQuery> SearchNameQuery(const TSearchRequest& aRequest);

struct TSearchResult {
    std::vector<TSizedPath> Hits; // the biggest first, at most the number asked for
    std::uint64_t Count = 0;      // every match, those beyond Hits too
    std::int64_t Bytes = 0;       // what every match weighs
    std::string Error;            // a regular expression that cannot be read: why (no hits)
    bool Stopped = false;         // ended early when asked to: the figures are not whole
};

// Every entry below aFolder of aIndex that is not a folder and that aRequest accepts: at most
// aMaxHits, biggest first. Ages are counted from aNow. When aStop (if given) turns true, the search
// ends within moments, Stopped set.
TSearchResult SearchFiles(const TFileIndex& aIndex, std::size_t aFolder, const TSearchRequest& aRequest,
                          std::int64_t aNow, TWeigh aWeigh, std::size_t aMaxHits,
                          const std::atomic<bool>* aStop = nullptr);
