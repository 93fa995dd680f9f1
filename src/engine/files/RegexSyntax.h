// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression read into a tree for our own automaton (RegexAutomaton.h),
// read as the C library's regcomp reads it under C.UTF-8: characters (UTF-8), '.', bracket
// expressions with members, ASCII ranges and classes, groups, '|', '*', '+', '?', "{m}", "{m,}",
// "{m,n}" and "{,n}", '^' and '$' outside groups, a ')' without its '(' as an ordinary character,
// and a backslash that makes a punctuation character ordinary.
//
// Anything else is refused and left to the system's regexec: a back-reference, "\w", "\<" and the
// other escapes with a meaning of their own, "[[.x.]]", "[[=x=]]", a range that ends beyond ASCII
// (which goes by the locale's collation), an anchor inside a group, bytes that are not UTF-8, and
// (case ignored) a character whose case form is written with another number of bytes. The
// expression must have been accepted by the system first: an invalid one is refused, never
// explained.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The characters one position of the expression takes: a character, '.' or a bracket expression.
// When case is ignored, the characters are in their case form (RegexCaseFormOf, or ASCII upper
// case), and so must be the text's character that is asked about.
struct TRegexCharSet {
    // The answer for every ASCII character, negation included.
    std::bitset<128> Ascii;
    // Beyond ASCII: the characters and ranges named, and the classes (a bit per TCharClass).
    std::vector<std::pair<char32_t, char32_t>> Ranges;
    std::uint16_t Classes = 0;
    bool Negated = false;

    // Whether the answer beyond ASCII depends on the character; when not, it is Negated.
    bool VariesBeyondAscii() const { return !Ranges.empty() || Classes != 0; }
    // Whether the set takes aChar, a character beyond ASCII.
    bool HoldsBeyondAscii(char32_t aChar) const;
};

enum class TRegexNodeKind : unsigned char {
    rnEmpty,    // matches the empty text
    rnSet,      // one character of Sets[Set]
    rnStart,    // '^': the start of the text
    rnEnd,      // '$': the end of the text
    rnSequence, // the children one after the other
    rnChoice,   // one of the children
    rnRepeat,   // the one child Min to Max times
};

struct TRegexNode {
    static constexpr std::uint32_t kUnbounded = UINT32_MAX;

    TRegexNodeKind Kind = TRegexNodeKind::rnEmpty;
    std::uint32_t Set = 0;
    std::uint32_t Min = 0;
    std::uint32_t Max = 0; // kUnbounded for '*', '+' and "{m,}"
    std::vector<std::uint32_t> Children;
};

struct TRegexTree {
    std::vector<TRegexNode> Nodes;
    std::vector<TRegexCharSet> Sets;
    std::uint32_t Root = 0;
    bool IgnoreCase = false;
};

// aPattern read as a tree, or nothing when it holds something the tree does not express (see above).
std::optional<TRegexTree> ParseRegexTree(std::string_view aPattern, bool aIgnoreCase);

// aChar as it is compared when case is ignored: ASCII letters in upper case, characters beyond
// ASCII in their case form (RegexCaseFormOf); nothing when that form is written with another
// number of bytes in UTF-8 (the dotless i, raised to 'I'), where regexec's answers follow rules of
// their own.
std::optional<char32_t> RegexCaseForm(char32_t aChar);
