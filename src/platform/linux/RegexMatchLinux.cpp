// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegexMatch.h"
#include "platform/linux/Utf8Locale.h"

#include <regex.h>
#include <wctype.h>

struct TExtendedRegex::TCompiled {
    regex_t Regex{};
    ~TCompiled() { ::regfree(&Regex); }
};

TExtendedRegex::TExtendedRegex(std::unique_ptr<TCompiled> aCompiled) : FCompiled(std::move(aCompiled)) {}

TExtendedRegex::~TExtendedRegex() = default;

std::unique_ptr<TExtendedRegex> TExtendedRegex::Compile(const std::string& aPattern, bool aIgnoreCase,
                                                        std::string& aError)
{
    const TUtf8LocaleScope utf8; // the expression is read, and later matched, as UTF-8
    regex_t regex{};
    const int status = ::regcomp(&regex, aPattern.c_str(), REG_EXTENDED | (aIgnoreCase ? REG_ICASE : 0));
    if (status != 0) {
        char reason[256];
        ::regerror(status, &regex, reason, sizeof reason);
        aError = reason;
        return nullptr;
    }
    auto compiled = std::make_unique<TCompiled>();
    compiled->Regex = regex;
    return std::unique_ptr<TExtendedRegex>(new TExtendedRegex(std::move(compiled)));
}

bool TExtendedRegex::MatchesWhole(std::string_view aText) const
{
    const TUtf8LocaleScope utf8;
    // REG_STARTEND: the text is the range given in the first match slot, no terminating NUL needed.
    // A POSIX match is the leftmost-longest, so a match of the whole text, when there is one, is
    // the one found.
    regmatch_t match{0, static_cast<regoff_t>(aText.size())};
    if (::regexec(&FCompiled->Regex, aText.data(), 1, &match, REG_STARTEND) != 0)
        return false;
    return match.rm_so == 0 && match.rm_eo == static_cast<regoff_t>(aText.size());
}

char32_t RegexCaseFormOf(char32_t aChar)
{
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(aChar), Utf8Locale()));
}
