// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexPattern.h"

#include "engine/core/TranslationSupport.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexAutomaton.h"
#include "engine/files/RegexSyntax.h"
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
    TRegexPattern pattern;
    if (const std::optional<TRegexTree> tree = ParseRegexTree(aPattern, aIgnoreCase))
        if (std::optional<TRegexAutomaton> automaton = TRegexAutomaton::Build(*tree))
            pattern.FAutomaton = std::make_shared<const TRegexAutomaton>(std::move(*automaton));
    // regexec gets the expression as typed: wrapped in "^(...)$" it would give up on a name
    // sooner, but where its reading follows rules of its own (case ignored, on a letter whose
    // upper case is longer) the wrapped one answers otherwise.
    pattern.FRegex = std::move(regex);
    pattern.FRequired = RequiredLiteral(aPattern, aIgnoreCase);
    pattern.FIgnoreCase = aIgnoreCase;
    return pattern;
}

bool TRegexPattern::Matches(std::string_view aText) const
{
    if (FAutomaton) {
        const TRegexAnswer answer = FAutomaton->Run(aText);
        if (answer != TRegexAnswer::raUnsure)
            return answer == TRegexAnswer::raYes;
    }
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
