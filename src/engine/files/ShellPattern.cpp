// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/ShellPattern.h"

#include "engine/files/PatternChars.h"

#include <algorithm>
#include <array>

namespace {

// Every byte with ASCII letters in lower case, as one look-up.
constexpr std::array<char, 256> kAsciiLower = [] {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    return table;
}();

char AsciiLowerByte(char c) { return kAsciiLower[static_cast<unsigned char>(c)]; }

// Whether aText holds one of the two letters beyond ASCII whose lower case is ASCII: U+0130 ('I'
// with a dot, onto 'i') and U+212A (the Kelvin sign, onto 'k').
bool HoldsLetterFoldingOntoAscii(std::string_view aText)
{
    return aText.find("\xC4\xB0") != std::string_view::npos || aText.find("\xE2\x84\xAA") != std::string_view::npos;
}

// Whether aText, its ASCII letters folded, equals aLower (folded already).
bool EqualsFolded(std::string_view aText, std::string_view aLower)
{
    if (aText.size() != aLower.size())
        return false;
    for (std::size_t i = 0; i < aText.size(); ++i)
        if (AsciiLowerByte(aText[i]) != aLower[i])
            return false;
    return true;
}

// Where aLower first occurs in aText from aFrom on, aText's ASCII letters folded; npos if nowhere.
std::size_t FindFolded(std::string_view aText, std::string_view aLower, std::size_t aFrom)
{
    for (std::size_t at = aFrom; at + aLower.size() <= aText.size(); ++at)
        if (EqualsFolded(aText.substr(at, aLower.size()), aLower))
            return at;
    return std::string_view::npos;
}

void AppendTokenChar(std::string& aText, const TPatternProgram& aProgram, const TPatternToken& aToken)
{
    if (aProgram.ByChars)
        AppendPatternChar(aText, aToken.Char);
    else
        aText += static_cast<char>(aToken.Char);
}

// The ordinary characters before the first other token and after the last one.
void LiteralEnds(const TPatternProgram& aProgram, std::string& aPrefix, std::string& aSuffix)
{
    const std::vector<TPatternToken>& tokens = aProgram.Tokens;
    const auto isChar = [](const TPatternToken& aToken) { return aToken.Kind == TTokenKind::tkChar; };
    const auto firstOther = std::find_if_not(tokens.begin(), tokens.end(), isChar);
    const auto lastOther = std::find_if_not(tokens.rbegin(), tokens.rend(), isChar).base();
    for (auto it = tokens.begin(); it != firstOther; ++it)
        AppendTokenChar(aPrefix, aProgram, *it);
    for (auto it = std::max(lastOther, firstOther); it != tokens.end(); ++it)
        AppendTokenChar(aSuffix, aProgram, *it);
}

// The texts between the stars of a program of characters and stars; false for any other program.
bool LiteralSegments(const TPatternProgram& aProgram, std::vector<std::string>& aSegments)
{
    aSegments.assign(1, std::string());
    for (const TPatternToken& token : aProgram.Tokens) {
        if (token.Kind == TTokenKind::tkStar)
            aSegments.emplace_back();
        else if (token.Kind != TTokenKind::tkChar)
            return false;
        else
            AppendTokenChar(aSegments.back(), aProgram, token);
    }
    return true;
}

} // namespace

std::optional<TShellPattern> TShellPattern::Compile(std::string_view aPattern, bool aIgnoreCase, std::string& aError)
{
    TShellPattern pattern;
    pattern.FIgnoreCase = aIgnoreCase;
    pattern.FAsciiPattern = IsAscii(aPattern);
    if (IsValidUtf8(aPattern)) {
        pattern.FByChars = ParsePatternProgram(aPattern, true, aIgnoreCase, aError);
        if (!pattern.FByChars)
            return std::nullopt;
        std::string byBytesError; // read by bytes it may be impossible where read by characters it is not
        pattern.FByBytes = ParsePatternProgram(aPattern, false, aIgnoreCase, byBytesError);
        if (pattern.FAsciiPattern && pattern.FByBytes && ReadsAlikeByBytes(*pattern.FByBytes))
            pattern.FByChars.reset();
    } else {
        pattern.FByBytes = ParsePatternProgram(aPattern, false, aIgnoreCase, aError);
        if (!pattern.FByBytes)
            return std::nullopt;
    }
    // Characters and stars alone match the same by characters as by bytes (UTF-8 never matches
    // inside another character), so plain byte comparisons answer for both readings.
    const TPatternProgram& program = pattern.FByChars ? *pattern.FByChars : *pattern.FByBytes;
    pattern.FLiteralsOnly = LiteralSegments(program, pattern.FSegments);
    if (!pattern.FLiteralsOnly)
        LiteralEnds(program, pattern.FPrefix, pattern.FSuffix);
    return pattern;
}

bool TShellPattern::Matches(std::string_view aText) const
{
    // Comparing bytes, with ASCII letters folded when case is ignored, answers for the ordinary
    // characters of the pattern unless a letter beyond ASCII may fold onto an ASCII one.
    if (!FIgnoreCase || FoldsAsBytes(aText)) {
        if (FLiteralsOnly)
            return MatchesLiterals(aText);
        if (!HasEnds(aText))
            return false;
    }
    // An ASCII name is the same read either way, and reading by characters finds every match that
    // reading by bytes would.
    if (IsAscii(aText)) {
        const std::optional<TPatternProgram>& program = FByChars ? FByChars : FByBytes;
        return program && RunPatternProgram(*program, aText);
    }
    if (FByChars && IsValidUtf8(aText) && RunPatternProgram(*FByChars, aText))
        return true;
    return FByBytes && RunPatternProgram(*FByBytes, aText);
}

// Without case, whether folding ASCII letters alone compares aText with the pattern rightly: for an
// ASCII name always (the pattern's characters are folded already), and for any name when the
// pattern is ASCII and the name holds no letter that folds onto an ASCII one.
bool TShellPattern::FoldsAsBytes(std::string_view aText) const
{
    return IsAscii(aText) || (FAsciiPattern && !HoldsLetterFoldingOntoAscii(aText));
}

// The pattern's ordinary characters at either end are the same bytes read either way.
bool TShellPattern::HasEnds(std::string_view aText) const
{
    if (aText.size() < std::max(FPrefix.size(), FSuffix.size()))
        return false;
    if (!FIgnoreCase)
        return aText.starts_with(FPrefix) && aText.ends_with(FSuffix);
    return EqualsFolded(aText.substr(0, FPrefix.size()), FPrefix) &&
        EqualsFolded(aText.substr(aText.size() - FSuffix.size()), FSuffix);
}

// S0*S1*...*Sn: aText starts with S0 and ends with Sn, and S1 to Sn-1 are found in order between
// them, each as early as it can be (which leaves the most room for the next).
bool TShellPattern::MatchesLiterals(std::string_view aText) const
{
    const auto equals = [this](std::string_view aPart, std::string_view aSegment) {
        return FIgnoreCase ? EqualsFolded(aPart, aSegment) : aPart == aSegment;
    };
    const std::string& first = FSegments.front();
    if (FSegments.size() == 1)
        return equals(aText, first);
    const std::string& last = FSegments.back();
    if (aText.size() < first.size() + last.size() || !equals(aText.substr(0, first.size()), first) ||
        !equals(aText.substr(aText.size() - last.size()), last))
        return false;
    const std::string_view middle = aText.substr(first.size(), aText.size() - first.size() - last.size());
    std::size_t at = 0;
    for (std::size_t i = 1; i + 1 < FSegments.size(); ++i) {
        const std::string& segment = FSegments[i];
        const std::size_t found = FIgnoreCase ? FindFolded(middle, segment, at) : middle.find(segment, at);
        if (found == std::string_view::npos)
            return false;
        at = found + segment.size();
    }
    return true;
}
