// SPDX-License-Identifier: GPL-3.0-or-later
// The C runtime of Windows has no regcomp: the standard library's POSIX extended grammar instead.
#include "platform/RegexMatch.h"

#include <regex>

struct TExtendedRegex::TCompiled {
    std::regex Regex;
};

TExtendedRegex::TExtendedRegex(std::unique_ptr<TCompiled> aCompiled) : FCompiled(std::move(aCompiled)) {}

TExtendedRegex::~TExtendedRegex() = default;

std::unique_ptr<TExtendedRegex> TExtendedRegex::Compile(const std::string& aPattern, bool aIgnoreCase,
                                                        std::string& aError)
{
    auto flags = std::regex::extended | std::regex::nosubs | std::regex::optimize;
    if (aIgnoreCase)
        flags |= std::regex::icase;
    try {
        auto compiled = std::make_unique<TCompiled>(TCompiled{std::regex(aPattern, flags)});
        return std::unique_ptr<TExtendedRegex>(new TExtendedRegex(std::move(compiled)));
    } catch (const std::regex_error& error) {
        aError = error.what();
        return nullptr;
    }
}

bool TExtendedRegex::MatchesWhole(std::string_view aText) const
{
    return std::regex_match(aText.begin(), aText.end(), FCompiled->Regex);
}
