// SPDX-License-Identifier: GPL-3.0-or-later
// Which files a query names: a shell pattern (as find -name, or find -path with WholePath) or a
// POSIX extended regular expression that must match the whole name (or the whole path below the
// searched folder), with or without case. Made once from the query, then asked about every file.
#pragma once

#include "engine/files/RegexPattern.h"
#include "engine/files/ShellPattern.h"

#include <optional>
#include <string>
#include <string_view>

enum class TPatternSyntax : unsigned char {
    psShell, // '*', '?', "[...]" (ShellPattern.h)
    psRegex, // POSIX extended regular expression (RegexPattern.h)
};

struct TNameQuery {
    std::string Pattern;
    TPatternSyntax Syntax = TPatternSyntax::psShell;
    bool IgnoreCase = false;
    // Matched against the path below the searched folder ("photos/2023/a.jpg", '/' between
    // names; a shell '*' matches '/' too) instead of the file's name.
    bool WholePath = false;
};

class TNameMatcher {
public:
    // The compiled query, or nothing with the reason in aError (a pattern that could never match,
    // an invalid regular expression).
    static std::optional<TNameMatcher> Create(const TNameQuery& aQuery, std::string& aError);

    // Whether aText, the file's name or (WholePath) its path below the searched folder, matches.
    // Safe to call from several threads at once.
    bool Matches(std::string_view aText) const;
    // Whether Matches wants the path below the searched folder rather than the name.
    bool WholePath() const { return FWholePath; }

private:
    TNameMatcher() = default;

    std::optional<TShellPattern> FShell;
    std::optional<TRegexPattern> FRegex;
    bool FWholePath = false;
};
