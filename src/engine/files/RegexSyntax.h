// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression read into a tree for our own automata (RegexNfa.h,
// RegexAutomaton.h), read as the C library's regcomp reads it under C.UTF-8, with GNU's escapes:
// characters (UTF-8), '.', bracket expressions with members, ranges, classes, "[=c=]" and "[.c.]"
// of one character, groups, '|', '*', '+', '?', "{m}", "{m,}", "{m,n}" and "{,n}", the anchors
// '^', '$', "\`" and "\'", "\w", "\W", "\s", "\S", a ')' without its '(' as an ordinary
// character, and a backslash that makes any other character ordinary.
//
// Refused, with the reason: an invalid expression, one that is not UTF-8, and what no automaton
// answers in time linear in the name (back-references) or that ours does not read (word
// boundaries, collating elements of several characters). The reading is bounded: groups nested
// at most kMaxRegexNesting deep, counts at most kMaxRegexCount.
//
// Where the C library follows rules of its own, the tree follows the plain ones: '^' and '$' match
// at the start and end of the text only (not beside a '\n', and inside a group as outside), '.'
// and a negated bracket expression take a byte that is not UTF-8, and a character is compared in
// its case form whatever the length of its UTF-8 form.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kMaxRegexNesting = 100;           // groups within groups
inline constexpr std::uint32_t kMaxRegexCount = 32767; // "{m,n}", as the C library's RE_DUP_MAX

// The characters one position of the expression takes: a character, '.' or a bracket expression.
// When case is ignored, the characters are in their case form (RegexCaseForm), and so must be the
// text's character that is asked about.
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

// aPattern read as a tree, or nothing with the reason (translated, a whole sentence) in aError.
std::optional<TRegexTree> ParseRegexTree(std::string_view aPattern, bool aIgnoreCase, std::string& aError);

// aChar as it is compared when case is ignored: its upper-case form (UpperCaseOf), as regexec
// raises the letters of the expression and of the text alike.
char32_t RegexCaseForm(char32_t aChar);
