// SPDX-License-Identifier: GPL-3.0-or-later
// The tree of an expression (RegexSyntax.h) as a nondeterministic automaton, made the way Thompson
// made them: states that take one character, forks, and the two anchors. A repetition with counts
// is written out copy by copy, within a bound on the states set before any is made. RegexAutomaton.h
// follows these states as sets in advance; RunRegexNfa follows them while it reads a text, for an
// expression whose automaton would be too big, in time linear in the text.
#pragma once

#include "engine/files/PatternChars.h"
#include "engine/files/RegexSyntax.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

enum class TNfaKind : unsigned char {
    nkTake,  // takes one character of the tree's Sets[Set], then goes on to Next
    nkFork,  // goes on to Next and to Other without taking a character
    nkStart, // goes on to Next at the start of the text only
    nkEnd,   // goes on to Next at the end of the text only
    nkMatch, // the expression has matched
};

struct TNfaState {
    TNfaKind Kind = TNfaKind::nkMatch;
    std::uint32_t Set = 0;
    std::uint32_t Next = 0;
    std::uint32_t Other = 0;
};

struct TRegexNfa {
    std::vector<TNfaState> States;
    std::vector<TRegexCharSet> Sets; // the tree's
    std::uint32_t Start = 0;
    bool IgnoreCase = false;
};

// The most states an expression may make: 10000 (about "a{1,5000}"); matching costs at most this
// many steps a character.
inline constexpr std::size_t kMaxRegexStates = 10000;

// aTree's automaton, or nothing when it would have more than aMaxStates states.
std::optional<TRegexNfa> BuildRegexNfa(const TRegexTree& aTree, std::size_t aMaxStates);

// Whether aSet takes aRead, a character of a text (in its case form when aIgnoreCase). A byte
// that is not UTF-8 is taken by '.' and by negated bracket expressions alone.
bool RegexSetTakes(const TRegexCharSet& aSet, const TPatternChar& aRead, bool aIgnoreCase);

// Whether aNfa matches all of aText, following every state it can be in at once: at most
// kMaxRegexStates steps a character, nothing allocated once the thread has run an automaton as big.
bool RunRegexNfa(const TRegexNfa& aNfa, std::string_view aText);

// Where an automaton can be without taking a character, from some states.
class TNfaClosure {
public:
    explicit TNfaClosure(const TRegexNfa& aNfa) : FNfa(aNfa), FSeen(aNfa.States.size(), 0) {}

    // The states reached from aFrom through forks, through '^' at the start of the text
    // (aAtStart) and through '$' at its end (aAtEnd): the ones that take a character, the match
    // state, and (not at the end) the '$' states, which the end may still pass. Sorted, each once.
    std::vector<std::uint32_t> From(std::span<const std::uint32_t> aFrom, bool aAtStart, bool aAtEnd);

private:
    const TRegexNfa& FNfa;
    std::vector<std::uint32_t> FSeen; // for each state, the last walk that reached it
    std::uint32_t FWalk = 0;
    std::vector<std::uint32_t> FStack;
};
