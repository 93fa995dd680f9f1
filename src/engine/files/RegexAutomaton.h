// SPDX-License-Identifier: GPL-3.0-or-later
// A regular expression as a deterministic automaton of our own, which answers in one look-up per
// character what regexec answers for the expression under C.UTF-8 (made from RegexSyntax.h's tree,
// through RegexNfa.h, every state made in advance, so that running it changes nothing and any
// number of threads may run it).
//
// Its alphabet is a few symbols: the ASCII characters that no part of the expression tells apart
// share one, and every character beyond ASCII is one of at most 64 symbols, told apart by which of
// the bracket expressions that look at such characters take it.
#pragma once

#include "engine/files/RegexSyntax.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class TRegexAnswer : unsigned char {
    raNo,
    raYes,
    raUnsure, // the text is one the automaton leaves to regexec
};

class TRegexAutomaton {
public:
    // The automaton of aTree, or nothing when it would be too big: too many states
    // ("(a|b)*a(a|b){12}" needs thousands), or more than six bracket expressions that look at
    // characters beyond ASCII.
    static std::optional<TRegexAutomaton> Build(const TRegexTree& aTree);

    // Whether the expression matches all of aText. Unsure for a text that regexec reads in a way
    // of its own: one that is not UTF-8 as the C library reads it, one with a '\n' when the
    // expression has an anchor, and (case ignored) one that holds a character whose case form is
    // written with another number of bytes.
    TRegexAnswer Run(std::string_view aText) const;

private:
    class TBuilder; // makes the states (RegexAutomaton.cpp)
    TRegexAutomaton() = default;

    static constexpr std::uint32_t kUnsure = UINT32_MAX;
    // The symbol of the character beyond ASCII at aPos, which moves past it; kUnsure for one the
    // automaton leaves to regexec.
    std::uint32_t SymbolBeyondAscii(std::string_view aText, std::size_t& aPos) const;
    // Once no match can come, whether the rest of the text from aPos still holds something that
    // makes regexec read it in a way of its own.
    TRegexAnswer NoUnlessUnsure(std::string_view aText, std::size_t aPos) const;

    std::array<std::uint8_t, 128> FAsciiSymbol{};
    std::bitset<128> FLastAscii; // the ASCII characters that a match can end with
    // The bracket expressions that tell characters beyond ASCII apart; bit i of a character's
    // symbol (above FFirstBeyondAscii) says whether the i-th takes it.
    std::vector<TRegexCharSet> FVaryingSets;
    std::uint32_t FFirstBeyondAscii = 0;
    std::uint32_t FSymbolCount = 0;
    // A state is the offset of its row in FNext, where [state + symbol] is the state after it.
    // State 0 is the one from which nothing matches.
    std::vector<std::uint32_t> FNext;
    // With anchors, the state that a '\n' leads to, for good: regexec's '^' and '$' also match
    // after and before one. Otherwise no state.
    std::uint32_t FUnsureState = UINT32_MAX;
    std::vector<bool> FAccepts; // at [state]: whether the text may end in the state
    std::uint32_t FStart = 0;
    bool FMatchesEmpty = false;
    bool FIgnoreCase = false;
};
