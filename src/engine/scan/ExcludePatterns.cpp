// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/ExcludePatterns.h"

#include "engine/files/PatternProgram.h"

#include <algorithm>
#include <bitset>
#include <set>

namespace {

using TKind = TExcludePatterns::TKind;

// Whether a token can match a '/': then the pattern can reach across names.
bool CanMatchSlash(const TPatternProgram& aProgram, const TPatternToken& aToken)
{
    switch (aToken.Kind) {
    case TTokenKind::tkChar: return aToken.Char == U'/';
    case TTokenKind::tkAny:
    case TTokenKind::tkStar: return true;
    case TTokenKind::tkSet: return aProgram.Sets[aToken.Set].Small.test('/');
    }
    return true;
}

// The ordinary characters (bytes) at the end of a program, after its last other token.
std::string LiteralEnd(const std::vector<TPatternToken>& aTokens)
{
    std::string end;
    for (auto it = aTokens.rbegin(); it != aTokens.rend() && it->Kind == TTokenKind::tkChar; ++it)
        end.insert(end.begin(), static_cast<char>(it->Char));
    return end;
}

// How aPattern is to be matched; aLiteral gets its ordinary characters when it has nothing else
// (or nothing else after a leading '*'), else what a name it matches ends with.
TKind KindOf(std::string_view aPattern, std::string& aLiteral)
{
    std::string error;
    const std::optional<TPatternProgram> program = ParsePatternProgram(aPattern, false, false, error);
    if (!program)
        return TKind::kPath; // the general way is right for any pattern
    const std::vector<TPatternToken>& tokens = program->Tokens;
    // A leading '*' may eat the folders before the name: it is the same as a '*' at the start of it.
    const bool leadingStar = !tokens.empty() && tokens.front().Kind == TTokenKind::tkStar;
    bool literal = true;
    bool slash = false;
    for (std::size_t i = leadingStar ? 1 : 0; i < tokens.size(); ++i) {
        literal = literal && tokens[i].Kind == TTokenKind::tkChar;
        slash = slash || CanMatchSlash(*program, tokens[i]);
    }
    aLiteral = LiteralEnd(tokens);
    if (literal && !slash)
        return leadingStar ? TKind::kNameEnd : TKind::kExactName;
    // Only what follows the last '/' of the end lies within the name.
    if (const std::size_t cut = aLiteral.rfind('/'); cut != std::string::npos)
        aLiteral.erase(0, cut + 1);
    if (literal && !leadingStar)
        return TKind::kLiteralPath;
    return slash ? TKind::kPath : TKind::kName;
}

// The bytes a name that aPattern matches may end with, when its last token is a bracket expression
// of ASCII characters and ranges alone, not negated (so that read either way the name's last byte
// is the character it took): nothing otherwise.
std::optional<std::bitset<256>> LastBytes(std::string_view aPattern)
{
    std::string error;
    const std::optional<TPatternProgram> program = ParsePatternProgram(aPattern, false, false, error);
    if (!program || program->Tokens.empty() || program->Tokens.back().Kind != TTokenKind::tkSet)
        return std::nullopt;
    const TCharSet& set = program->Sets[program->Tokens.back().Set];
    if (set.Negated || set.Classes != 0 || (set.Small >> 0x80).any()) // by bytes the table says all
        return std::nullopt;
    return set.Small;
}

} // namespace

bool ExcludePatternReadsPaths(std::string_view aPattern)
{
    std::string literal;
    const TKind kind = KindOf(aPattern, literal);
    return kind == TKind::kLiteralPath || kind == TKind::kPath;
}

TExcludePatterns::TExcludePatterns(const std::vector<std::string>& aPatterns)
{
    std::set<std::string_view> seen;
    for (const std::string& text : aPatterns) {
        if (!seen.insert(text).second)
            continue; // an equal pattern is in already
        TCheck check;
        check.Kind = KindOf(text, check.Literal);
        if (check.Kind == TKind::kExactName && check.Literal.empty())
            continue; // no name is empty
        if (check.Kind == TKind::kName) {
            std::string error;
            std::optional<TShellPattern> pattern = TShellPattern::Compile(text, false, error);
            if (!pattern)
                continue;
            check.Pattern = std::make_unique<const TShellPattern>(std::move(*pattern));
        }
        if ((check.Kind == TKind::kLiteralPath || check.Kind == TKind::kPath) && !FPaths.Add(text))
            continue;
        const auto index = static_cast<std::uint32_t>(FChecks.size());
        const std::optional<std::bitset<256>> lastBytes = LastBytes(text);
        if (!check.Literal.empty())
            FByLastByte[static_cast<unsigned char>(check.Literal.back())].push_back(index);
        else if (check.Kind == TKind::kName && lastBytes) {
            for (std::size_t byte = 0; byte < 256; ++byte)
                if (lastBytes->test(byte))
                    FByLastByte[byte].push_back(index);
        } else {
            FAnyName.push_back(index);
        }
        FChecks.push_back(std::move(check));
    }
}

bool TExcludePatterns::Meets(const TCheck& aCheck, TFolderState aFolder, std::string_view aName) const
{
    switch (aCheck.Kind) {
    case TKind::kExactName: return aName == aCheck.Literal;
    case TKind::kNameEnd: return aName.ends_with(aCheck.Literal);
    case TKind::kName: return aName.ends_with(aCheck.Literal) && aCheck.Pattern->Matches(aName);
    // Every pattern that reads paths is asked at once: one that cannot match this name's end
    // answers no anyway.
    case TKind::kLiteralPath:
    case TKind::kPath: return aName.ends_with(aCheck.Literal) && FPaths.Matches(aFolder, aName);
    }
    return false;
}

bool TExcludePatterns::Excludes(TFolderState aFolder, std::string_view aName) const
{
    if (aName.empty())
        return false;
    const auto meets = [&](std::uint32_t aCheck) { return Meets(FChecks[aCheck], aFolder, aName); };
    const std::vector<std::uint32_t>& ending = FByLastByte[static_cast<unsigned char>(aName.back())];
    return std::any_of(ending.begin(), ending.end(), meets) || std::any_of(FAnyName.begin(), FAnyName.end(), meets);
}

bool TExcludePatterns::ExcludesPath(std::string_view aPath) const
{
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.remove_suffix(1);
    const std::size_t slash = aPath.rfind('/');
    if (aPath == "/" || slash == std::string_view::npos)
        return aPath != "/" && Excludes(StartState({}), aPath);
    const std::string_view folder = slash == 0 ? std::string_view("/") : aPath.substr(0, slash);
    return Excludes(StartState(folder), aPath.substr(slash + 1));
}
