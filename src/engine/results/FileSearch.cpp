// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/FileSearch.h"

#include <string_view>
#include <utility>

namespace {

// The characters that make typed text a shell pattern; plain text escapes each of them, and the
// backslash as well, so that every character stands for itself.
bool IsPatternChar(char aChar) { return aChar == '*' || aChar == '?' || aChar == '['; }

} // namespace

std::optional<TNameQuery> SearchNameQuery(const TSearchRequest& aRequest)
{
    // No name query for empty text: SearchFiles then hands FindFiles no matcher, and the filters
    // alone choose.
    if (aRequest.Text.empty())
        return std::nullopt;
    TNameQuery query{.Pattern = aRequest.Text, .IgnoreCase = true};
    if (aRequest.Regex) {
        query.Syntax = TPatternSyntax::psRegex;
        return query;
    }
    // One of '*', '?' or '[' anywhere makes the text a pattern for the whole name, taken as typed.
    if (std::string_view(aRequest.Text).find_first_of("*?[") != std::string_view::npos)
        return query;
    // Plain text: a part of the name, every character as itself.
    std::string pattern(1, '*');
    // Room for every character escaped plus the two stars. Example: "1.5" becomes "*1.5*", and
    // "a?b" is not plain; "a\b" becomes "*a\\b*", one backslash added.
    pattern.reserve(aRequest.Text.size() * 2 + 2);
    for (const char c : aRequest.Text) {
        if (IsPatternChar(c) || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('*');
    query.Pattern = std::move(pattern);
    return query;
}

TSearchResult SearchFiles(const TFileIndex& aIndex, std::size_t aFolder, const TSearchRequest& aRequest,
                          std::int64_t aNow, TWeigh aWeigh, std::size_t aMaxHits, const std::atomic<bool>* aStop)
{
    TSearchResult result;
    std::optional<TNameMatcher> matcher;
    if (const std::optional<TNameQuery> query = SearchNameQuery(aRequest)) {
        // A regular expression that cannot be read leaves the matcher empty and the reason in
        // result.Error; the result returns with no hits and every count at zero.
        matcher = TNameMatcher::Create(*query, result.Error);
        if (!matcher)
            return result;
    }
    TFindTally tally;
    result.Hits = FindFiles(aIndex, aFolder, matcher ? &*matcher : nullptr, TFileFilter(aRequest.Filter, aNow),
                            aMaxHits, aWeigh, &tally, aStop);
    // The tally holds every match, also those beyond aMaxHits, so Count and Bytes can exceed what
    // Hits lists.
    result.Count = tally.Count;
    result.Bytes = tally.Bytes;
    result.Stopped = tally.Stopped;
    return result;
}
