// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexPattern.h"

#include "engine/core/TranslationSupport.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexAutomaton.h"
#include "engine/files/RegexNfa.h"
#include "engine/files/RegexSyntax.h"
#include "engine/files/RegexText.h"

#include "platform/StringUtil.h"

namespace {

// Whether aLower (lower case ASCII) occurs in aText (ASCII) with ASCII letters folded.
bool ContainsFolded(std::string_view aText, std::string_view aLower)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Each start where aLower still fits is tried, and at+size avoids the unsigned underflow of
    // size-size; an empty aLower matches at 0. Example: "Read.TXT" with "txt" matches at 5.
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
    const std::optional<TRegexTree> tree = ParseRegexTree(aPattern, aIgnoreCase, aError);
    if (!tree)
        return std::nullopt;
    // The state bound is checked on the NFA before any automaton is tried, so an expression beyond
    // kMaxRegexStates fails here with its reason.
    std::optional<TRegexNfa> nfa = BuildRegexNfa(*tree, kMaxRegexStates);
    if (!nfa) {
        aError = FillPlaceholders(Translate("The regular expression cannot be used: %s"),
                                  {FillPlaceholders(Translate("written out, its repetitions would make more than %s "
                                                              "steps to follow"),
                                                    {std::to_string(kMaxRegexStates)})});
        return std::nullopt;
    }
    TRegexPattern pattern;
    pattern.FIgnoreCase = aIgnoreCase;
    // Exactly one of FAutomaton and FNfa is set; the required literal is found only for the NFA,
    // the one path that reads it.
    if (std::optional<TRegexAutomaton> automaton = TRegexAutomaton::Build(*nfa)) {
        pattern.FAutomaton = std::make_shared<const TRegexAutomaton>(std::move(*automaton));
    } else {
        pattern.FNfa = std::make_shared<const TRegexNfa>(std::move(*nfa));
        pattern.FRequired = RequiredLiteral(aPattern, aIgnoreCase);
    }
    return pattern;
}

bool TRegexPattern::Matches(std::string_view aText) const
{
    if (FAutomaton)
        return FAutomaton->Run(aText);
    // An empty FRequired means no piece of text is known to be in every match, so no text is
    // turned away early.
    if (!FRequired.empty()) {
        // Without case a letter beyond ASCII may fold onto an ASCII one: only ASCII names are
        // turned away then.
        if (!FIgnoreCase && aText.find(FRequired) == std::string_view::npos)
            return false;
        if (FIgnoreCase && IsAscii(aText) && !ContainsFolded(aText, FRequired))
            return false;
    }
    // RunRegexNfa keeps its scratch per thread, so calls from several threads do not share it.
    return RunRegexNfa(*FNfa, aText);
}
