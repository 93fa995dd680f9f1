// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/PatternChars.h"
#include "engine/files/PatternProgram.h"

#include <algorithm>

namespace {

struct TUnit {
    char32_t Char = 0;
    std::size_t Length = 1;
};

// The character (or byte) at aPos; aText is valid UTF-8 when read by characters.
TUnit ReadUnit(std::string_view aText, std::size_t aPos, bool aByChars)
{
    const auto lead = static_cast<unsigned char>(aText[aPos]);
    if (lead < 0x80 || !aByChars)
        return {lead, 1};
    const TPatternChar read = DecodePatternChar(aText, aPos);
    return {read.Char, read.Length};
}

} // namespace

bool PatternTokenAccepts(const TPatternProgram& aProgram, const TPatternToken& aToken, char32_t aChar)
{
    switch (aToken.Kind) {
    case TTokenKind::tkChar: return (aProgram.IgnoreCase ? FoldCase(aChar, aProgram.ByChars) : aChar) == aToken.Char;
    case TTokenKind::tkSet: {
        const TCharSet& set = aProgram.Sets[aToken.Set];
        if (aChar < (aProgram.ByChars ? 0x80U : 0x100U))
            return set.Small[aChar];
        return CharSetHolds(set, aChar, aProgram.ByChars, aProgram.IgnoreCase);
    }
    case TTokenKind::tkAny: return true;
    case TTokenKind::tkStar: break;
    }
    return false;
}

bool ReadsAlikeByBytes(const TPatternProgram& aBytes)
{
    if (aBytes.ByChars || aBytes.IgnoreCase)
        return false;
    const auto ascii = [](const TCharSet& aSet) {
        return !aSet.Negated && aSet.Classes == 0 && (aSet.Small >> 0x80).none();
    };
    return std::none_of(aBytes.Tokens.begin(), aBytes.Tokens.end(),
                        [](const TPatternToken& aToken) { return aToken.Kind == TTokenKind::tkAny; }) &&
        std::all_of(aBytes.Sets.begin(), aBytes.Sets.end(), ascii);
}

bool CharSetHolds(const TCharSet& aSet, char32_t aChar, bool aByChars, bool aIgnoreCase)
{
    const char32_t folded = aIgnoreCase ? FoldCase(aChar, aByChars) : aChar;
    bool held = false;
    for (const auto& [low, high] : aSet.Ranges)
        held = held || (low <= folded && folded <= high);
    for (const char32_t exact : aSet.Exact)
        held = held || exact == aChar;
    for (unsigned bit = 0; !held && (aSet.Classes >> bit) != 0; ++bit)
        held = ((aSet.Classes >> bit) & 1U) != 0 && IsInClass(aChar, static_cast<TCharClass>(bit), aByChars);
    return held != aSet.Negated;
}

// The usual glob walk: tokens are matched left to right, and on a mismatch the last '*' takes one
// more character and the walk goes on from there. Without '/' being special one '*' to return to
// is enough, so the work is at most the product of the two lengths and nothing is allocated.
bool RunPatternProgram(const TPatternProgram& aProgram, std::string_view aText)
{
    const std::vector<TPatternToken>& tokens = aProgram.Tokens;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t token = 0;
    std::size_t pos = 0;
    std::size_t starToken = kNone;
    std::size_t starPos = 0;
    for (;;) {
        if (token < tokens.size()) {
            if (tokens[token].Kind == TTokenKind::tkStar) {
                starToken = token++;
                starPos = pos;
                continue;
            }
            if (pos < aText.size()) {
                const TUnit unit = ReadUnit(aText, pos, aProgram.ByChars);
                if (PatternTokenAccepts(aProgram, tokens[token], unit.Char)) {
                    ++token;
                    pos += unit.Length;
                    continue;
                }
            }
        } else if (pos == aText.size()) {
            return true;
        }
        if (starToken == kNone || starPos >= aText.size())
            return false;
        starPos += ReadUnit(aText, starPos, aProgram.ByChars).Length;
        pos = starPos;
        token = starToken + 1;
    }
}
