// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/ExcludePatterns.h"

#include "engine/files/PatternProgram.h"

#include <algorithm>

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
    if (literal && !leadingStar)
        return TKind::kLiteralPath;
    // Only what follows the last '/' of the end lies within the name.
    if (const std::size_t cut = aLiteral.rfind('/'); cut != std::string::npos)
        aLiteral.erase(0, cut + 1);
    return slash ? TKind::kPath : TKind::kName;
}

// aFolderPath and aName joined by one '/', in the calling thread's buffer.
std::string_view JoinedPath(std::string_view aFolderPath, std::string_view aName)
{
    thread_local std::string path;
    path.assign(aFolderPath);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += aName;
    return path;
}

// Whether aPath ends with aTail where a name begins (at its start or after a '/').
bool EndsWithNames(std::string_view aPath, std::string_view aTail)
{
    if (!aPath.ends_with(aTail))
        return false;
    const std::size_t at = aPath.size() - aTail.size();
    return at == 0 || aPath[at - 1] == '/';
}

// Whether aPattern matches aPath or a part of it after a '/'.
bool MatchesPathOrPart(const TShellPattern& aPattern, std::string_view aPath)
{
    if (aPattern.Matches(aPath))
        return true;
    for (std::size_t slash = aPath.find('/'); slash != std::string_view::npos; slash = aPath.find('/', slash + 1))
        if (aPattern.Matches(aPath.substr(slash + 1)))
            return true;
    return false;
}

} // namespace

TExcludePatterns::TExcludePatterns(const std::vector<std::string>& aPatterns)
{
    for (const std::string& text : aPatterns) {
        TCheck check;
        check.Kind = KindOf(text, check.Literal);
        if (check.Kind == TKind::kExactName && check.Literal.empty())
            continue; // no name is empty
        if (check.Kind == TKind::kName || check.Kind == TKind::kPath) {
            std::string error;
            check.Pattern = TShellPattern::Compile(text, false, error);
            if (!check.Pattern)
                continue;
        }
        FNeedsPath = FNeedsPath || check.Kind == TKind::kLiteralPath || check.Kind == TKind::kPath;
        const auto index = static_cast<std::uint32_t>(FChecks.size());
        if (check.Literal.empty())
            FAnyName.push_back(index);
        else
            FByLastByte[static_cast<unsigned char>(check.Literal.back())].push_back(index);
        FChecks.push_back(std::move(check));
    }
}

bool TExcludePatterns::Meets(const TCheck& aCheck, std::string_view aFolderPath, std::string_view aName) const
{
    switch (aCheck.Kind) {
    case TKind::kExactName: return aName == aCheck.Literal;
    case TKind::kNameEnd: return aName.ends_with(aCheck.Literal);
    case TKind::kName: return aName.ends_with(aCheck.Literal) && aCheck.Pattern->Matches(aName);
    case TKind::kLiteralPath:
        return EndsWithNames(aCheck.Literal, aName) && EndsWithNames(JoinedPath(aFolderPath, aName), aCheck.Literal);
    case TKind::kPath:
        return aName.ends_with(aCheck.Literal) && MatchesPathOrPart(*aCheck.Pattern, JoinedPath(aFolderPath, aName));
    }
    return false;
}

bool TExcludePatterns::Excludes(std::string_view aFolderPath, std::string_view aName) const
{
    if (aName.empty())
        return false;
    const auto meets = [&](std::uint32_t aCheck) { return Meets(FChecks[aCheck], aFolderPath, aName); };
    const std::vector<std::uint32_t>& ending = FByLastByte[static_cast<unsigned char>(aName.back())];
    return std::any_of(ending.begin(), ending.end(), meets) || std::any_of(FAnyName.begin(), FAnyName.end(), meets);
}

bool TExcludePatterns::ExcludesPath(std::string_view aPath) const
{
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.remove_suffix(1);
    const std::size_t slash = aPath.rfind('/');
    if (aPath == "/" || slash == std::string_view::npos)
        return aPath != "/" && Excludes({}, aPath);
    const std::string_view folder = slash == 0 ? std::string_view("/") : aPath.substr(0, slash);
    return Excludes(folder, aPath.substr(slash + 1));
}
