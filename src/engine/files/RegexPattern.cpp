// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexPattern.h"

#include "engine/core/TranslationSupport.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexText.h"

#include "platform/StringUtil.h"

namespace {

// Whether aLower (lower case ASCII) occurs in aText (ASCII) with ASCII letters folded.
bool ContainsFolded(std::string_view aText, std::string_view aLower)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t at = 0; at + aLower.size() <= aText.size(); ++at) {
        std::size_t i = 0;
        while (i < aLower.size() && lower(aText[at + i]) == aLower[i])
            ++i;
        if (i == aLower.size())
            return true;
    }
    return false;
}

} // namespace

std::optional<TRegexPattern> TRegexPattern::Compile(const std::string& aPattern, bool aIgnoreCase, std::string& aError)
{
    std::string reason;
    std::unique_ptr<TExtendedRegex> regex = TExtendedRegex::Compile(aPattern, aIgnoreCase, reason);
    if (!regex) {
        aError = FillPlaceholders(Translate("The regular expression is not valid: %s"), {reason});
        return std::nullopt;
    }
    // Anchored, the expression gives up on a name at its first impossible character instead of
    // trying every start; where anchoring could change its meaning, the whole-match check does it.
    if (CanAnchor(aPattern)) {
        if (std::unique_ptr<TExtendedRegex> anchored =
                TExtendedRegex::Compile("^(" + aPattern + ")$", aIgnoreCase, reason))
            regex = std::move(anchored);
    }
    TRegexPattern pattern;
    pattern.FRegex = std::move(regex);
    pattern.FRequired = RequiredLiteral(aPattern, aIgnoreCase);
    pattern.FIgnoreCase = aIgnoreCase;
    return pattern;
}

bool TRegexPattern::Matches(std::string_view aText) const
{
    if (!FRequired.empty()) {
        // Without case a letter beyond ASCII may fold onto an ASCII one: only ASCII names are
        // turned away then.
        if (!FIgnoreCase && aText.find(FRequired) == std::string_view::npos)
            return false;
        if (FIgnoreCase && IsAscii(aText) && !ContainsFolded(aText, FRequired))
            return false;
    }
    return FRegex->MatchesWhole(aText);
}
