// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/NameMatcher.h"

// Exactly one of FShell and FRegex is set, chosen by the query's syntax; a compile that yields
// nothing makes Create return nothing, with aError passed on to that compile.
std::optional<TNameMatcher> TNameMatcher::Create(const TNameQuery& aQuery, std::string& aError)
{
    TNameMatcher matcher;
    matcher.FWholePath = aQuery.WholePath;
    if (aQuery.Syntax == TPatternSyntax::psRegex) {
        matcher.FRegex = TRegexPattern::Compile(aQuery.Pattern, aQuery.IgnoreCase, aError);
        if (!matcher.FRegex)
            return std::nullopt;
    } else {
        matcher.FShell = TShellPattern::Compile(aQuery.Pattern, aQuery.IgnoreCase, aError);
        if (!matcher.FShell)
            return std::nullopt;
    }
    return matcher;
}

bool TNameMatcher::Matches(std::string_view aText) const
{
    // Create always leaves exactly one pattern set, so an empty FShell means FRegex holds the
    // compiled expression.
    return FShell ? FShell->Matches(aText) : FRegex->Matches(aText);
}
