// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression that must match a whole name (or a whole path below the
// searched folder), as find -regex matches the whole path. Compiled once. An expression our own
// automaton can read (RegexAutomaton.h) is answered by it, in one look-up per character; the
// system's regexec answers the rest, and the few texts the automaton leaves to it. Before regexec
// runs, a name that lacks a piece of text every match contains is turned away with a plain search.
#pragma once

#include "platform/RegexMatch.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRegexAutomaton;

class TRegexPattern {
public:
    // Nothing, with the reason in aError, when aPattern is not a valid expression.
    static std::optional<TRegexPattern> Compile(const std::string& aPattern, bool aIgnoreCase, std::string& aError);

    bool Matches(std::string_view aText) const;

private:
    TRegexPattern() = default;

    std::shared_ptr<const TExtendedRegex> FRegex;      // shared: the compiled form is never changed
    std::shared_ptr<const TRegexAutomaton> FAutomaton; // absent for an expression it cannot read
    std::string FRequired;                             // in every match; lower case when case is ignored; may be empty
    bool FIgnoreCase = false;
};
