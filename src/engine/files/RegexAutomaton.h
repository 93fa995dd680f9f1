// SPDX-License-Identifier: GPL-3.0-or-later
// A regular expression as a deterministic automaton of our own, which answers in one look-up per
// character (made from RegexNfa.h's automaton, every state made in advance, so that running it
// changes nothing and any number of threads may run it). Its making is bounded in states and in
// work; an expression beyond the bounds is run by RunRegexNfa instead.
//
// Its alphabet is a few symbols: the ASCII characters that no part of the expression tells apart
// share one, and every character beyond ASCII is one of at most 64 symbols, told apart by which of
// the bracket expressions that look at such characters take it.
#pragma once

#include "engine/files/RegexNfa.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TRegexAutomaton {
public:
    // The automaton of aNfa, or nothing when it would be too big: too many states
    // ("(a|b)*a(a|b){12}" needs thousands), too much work to make them, or more than six bracket
    // expressions that look at characters beyond ASCII.
    static std::optional<TRegexAutomaton> Build(const TRegexNfa& aNfa);

    // Whether the expression matches all of aText.
    bool Run(std::string_view aText) const;

private:
    class TBuilder; // makes the states (RegexAutomaton.cpp)
    TRegexAutomaton() = default;

    // The symbol of the character beyond ASCII (or the byte that is not UTF-8) at aPos, which
    // moves past it.
    std::uint32_t SymbolBeyondAscii(std::string_view aText, std::size_t& aPos) const;

    std::array<std::uint8_t, 128> FAsciiSymbol{};
    std::bitset<128> FLastAscii; // the ASCII characters that a match can end with
    // The bracket expressions that tell characters beyond ASCII apart; bit i of a character's
    // symbol (above FFirstBeyondAscii) says whether the i-th takes it.
    std::vector<TRegexCharSet> FVaryingSets;
    std::uint32_t FFirstBeyondAscii = 0;
    std::uint32_t FNotUtf8Symbol = 0; // a byte that is not UTF-8: taken by '.' and negated sets
    std::uint32_t FSymbolCount = 0;
    // A state is the offset of its row in FNext, where [state + symbol] is the state after it.
    // State 0 is the one from which nothing matches.
    std::vector<std::uint32_t> FNext;
    std::vector<bool> FAccepts; // at [state]: whether the text may end in the state
    std::uint32_t FStart = 0;
    bool FMatchesEmpty = false;
    bool FIgnoreCase = false;
};
