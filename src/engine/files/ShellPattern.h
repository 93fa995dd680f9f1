// SPDX-License-Identifier: GPL-3.0-or-later
// A shell pattern ("*.jpg", "IMG_????.JPG", "[!.]*", "*[[:digit:]]") matched as find -name and
// -path match one under a UTF-8 locale: '*' and '?' match any character, '/' and a leading '.'
// included; bracket expressions take '!' or '^', ranges, classes, "[=c=]" and "[.c.]"; a backslash
// makes the next character ordinary; a '[' without its ']' is an ordinary character.
//
// Names are bytes. A valid UTF-8 name is matched by characters and, failing that, by bytes (as the
// C library does: "?" and "??" both match "é", two bytes); any other name by bytes alone. Without
// case, letters beyond ASCII fold by the system's Unicode tables; by bytes only ASCII folds.
#pragma once

#include "engine/files/PatternProgram.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TShellPattern {
public:
    // Nothing, with the reason in aError, for a pattern that could never match (see
    // ParsePatternProgram).
    static std::optional<TShellPattern> Compile(std::string_view aPattern, bool aIgnoreCase, std::string& aError);

    // Whether the pattern matches all of aText. Allocates nothing.
    bool Matches(std::string_view aText) const;

private:
    TShellPattern() = default;
    bool MatchesLiterals(std::string_view aText) const;
    bool HasEnds(std::string_view aText) const;
    bool FoldsAsBytes(std::string_view aText) const;

    std::optional<TPatternProgram> FByChars; // absent when the pattern is not valid UTF-8
    std::optional<TPatternProgram> FByBytes; // absent when read by bytes it can never match
    // A pattern of ordinary characters and '*' alone ("*.jpg", "*cache*", "IMG_*"): the texts
    // between its stars (lower case when case is ignored), matched with plain comparisons.
    std::vector<std::string> FSegments;
    bool FLiteralsOnly = false;
    bool FAsciiPattern = false;
    // Otherwise, the ordinary characters the pattern starts and ends with (lower case when case
    // is ignored): a name without them is turned away before the pattern runs.
    std::string FPrefix;
    std::string FSuffix;
    bool FIgnoreCase = false;
};
