// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's regcomp and regexec under C.UTF-8, as find -regex runs them: the reference our
// own matcher is held against in tests and benchmarks, on expressions the tests make. The program
// itself never hands a text to them.
#pragma once

#include <locale.h>
#include <regex.h>

#include <memory>
#include <string>
#include <string_view>

class TReferenceRegex {
public:
    // Nothing when regcomp refuses aPattern; its reason then in aError.
    static std::unique_ptr<TReferenceRegex> Compile(const std::string& aPattern, bool aIgnoreCase, std::string& aError)
    {
        const TLocaleScope utf8;
        regex_t regex{};
        const int status = ::regcomp(&regex, aPattern.c_str(), REG_EXTENDED | (aIgnoreCase ? REG_ICASE : 0));
        if (status != 0) { // nothing was compiled, nothing to free
            char reason[256];
            ::regerror(status, &regex, reason, sizeof reason);
            aError = reason;
            return nullptr;
        }
        auto compiled = std::unique_ptr<TReferenceRegex>(new TReferenceRegex());
        compiled->FRegex = regex;
        return compiled;
    }
    ~TReferenceRegex() { ::regfree(&FRegex); }
    TReferenceRegex(const TReferenceRegex&) = delete;
    TReferenceRegex& operator=(const TReferenceRegex&) = delete;

    // Whether the expression matches all of aText: the leftmost-longest match is the whole text.
    bool MatchesWhole(std::string_view aText) const
    {
        const TLocaleScope utf8;
        regmatch_t match{0, static_cast<regoff_t>(aText.size())};
        if (::regexec(&FRegex, aText.data(), 1, &match, REG_STARTEND) != 0)
            return false;
        return match.rm_so == 0 && match.rm_eo == static_cast<regoff_t>(aText.size());
    }

private:
    TReferenceRegex() = default;

    // C.UTF-8 for the calling thread while it lives.
    class TLocaleScope {
    public:
        TLocaleScope() : FOld(::uselocale(Utf8())) {}
        ~TLocaleScope() { ::uselocale(FOld); }
        TLocaleScope(const TLocaleScope&) = delete;
        TLocaleScope& operator=(const TLocaleScope&) = delete;

    private:
        static locale_t Utf8()
        {
            static const locale_t locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
            return locale;
        }
        locale_t FOld;
    };

    regex_t FRegex{};
};
