// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression that must match a whole name (or a whole path below the
// searched folder), as find -regex matches the whole path. Compiled once, by our own reader and
// automata alone, in time and memory bounded by the expression's length and kMaxRegexStates, and
// matched in time linear in the name: an automaton made in advance answers in one look-up per
// character (RegexAutomaton.h); an expression too big for one is run state set by state set
// (RunRegexNfa), after a plain search turns away the names that lack a piece of text every match
// contains. What cannot be matched so (a back-reference) is refused with the reason.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRegexAutomaton;
struct TRegexNfa;

class TRegexPattern {
public:
    // Nothing, with the reason in aError, when aPattern is not a valid expression or one that
    // cannot be matched here.
    static std::optional<TRegexPattern> Compile(const std::string& aPattern, bool aIgnoreCase, std::string& aError);

    // Whether the expression matches all of aText. Safe to call from several threads at once.
    bool Matches(std::string_view aText) const;

private:
    TRegexPattern() = default;

    // Shared: the compiled forms are never changed.
    std::shared_ptr<const TRegexAutomaton> FAutomaton; // absent when it would be too big
    std::shared_ptr<const TRegexNfa> FNfa;             // otherwise
    std::string FRequired;                             // in every match; lower case when case is ignored; may be empty
    bool FIgnoreCase = false;
};
