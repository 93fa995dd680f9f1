// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of a shell pattern, parsed once and then run against many names: by UTF-8
// characters (for a valid UTF-8 name) or by bytes. TShellPattern (ShellPattern.h) holds both
// readings and says when each is used.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TTokenKind : unsigned char {
    tkChar, // one given character
    tkAny,  // '?': any one character
    tkStar, // '*': any run of characters, none included
    tkSet,  // a bracket expression
};

struct TPatternToken {
    TTokenKind Kind = TTokenKind::tkChar;
    char32_t Char = 0;     // tkChar: the character, lower case when case is ignored
    std::uint32_t Set = 0; // tkSet: its index in TPatternProgram::Sets
};

struct TCharSet {
    // Single characters as ranges of one; lower case when case is ignored (the name's character is
    // folded before it is compared, as the C library does).
    std::vector<std::pair<char32_t, char32_t>> Ranges;
    // "[=c=]", and "[.c.]" when it starts no range: compared as they are, case ignored or not.
    std::vector<char32_t> Exact;
    std::uint16_t Classes = 0; // a bit per TCharClass, tested on the name's character as it is
    bool Negated = false;
    // The answer, negation included, for every byte (read by bytes) or every ASCII character (read
    // by characters), so that the common case is one look-up. Read by bytes it is the whole answer,
    // and Ranges and Exact are left empty.
    std::bitset<256> Small;
};

struct TPatternProgram {
    std::vector<TPatternToken> Tokens; // runs of '*' are one token
    std::vector<TCharSet> Sets;
    bool ByChars = false;
    bool IgnoreCase = false;
};

// aPattern read by UTF-8 characters (aByChars; aPattern must then be valid UTF-8) or by bytes.
// Nothing, with the reason in aError, for a pattern that can never match: one that ends with a
// lone backslash, names an unknown class ("[[:foo:]]") or a collating element of more than one
// character ("[[.ab.]]").
std::optional<TPatternProgram> ParsePatternProgram(std::string_view aPattern, bool aByChars, bool aIgnoreCase,
                                                   std::string& aError);

// Whether aProgram matches all of aText. When aProgram reads characters, aText must be valid UTF-8.
bool RunPatternProgram(const TPatternProgram& aProgram, std::string_view aText);

// Whether aBytes, an ASCII pattern read by bytes with case kept, takes exactly the texts its reading
// by characters takes: it has no '?' and its bracket expressions take ASCII characters alone (not
// negated, no class), so that every token takes an ASCII byte, which UTF-8 never holds inside another
// character. One reading then answers for both, at half the memory.
bool ReadsAlikeByBytes(const TPatternProgram& aBytes);

// Whether aToken, one that takes a single character (not '*'), takes aChar.
bool PatternTokenAccepts(const TPatternProgram& aProgram, const TPatternToken& aToken, char32_t aChar);

// Whether aSet holds aChar, answered without the Small table (which is made from it).
bool CharSetHolds(const TCharSet& aSet, char32_t aChar, bool aByChars, bool aIgnoreCase);
