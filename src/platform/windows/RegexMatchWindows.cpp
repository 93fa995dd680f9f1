// SPDX-License-Identifier: GPL-3.0-or-later
// The C runtime of Windows has no regcomp: the standard library's POSIX extended grammar instead.
#include "platform/RegexMatch.h"
#include "platform/Utf8.h"
#include "platform/windows/WinString.h"

#include <regex>

#include <windows.h>

// Holds the compiled std::regex, so the header needs no <regex> and the expression is built once
// per pattern.
struct TExtendedRegex::TCompiled {
    std::regex Regex;
};

TExtendedRegex::TExtendedRegex(std::unique_ptr<TCompiled> aCompiled) : FCompiled(std::move(aCompiled)) {}

TExtendedRegex::~TExtendedRegex() = default;

std::unique_ptr<TExtendedRegex> TExtendedRegex::Compile(const std::string& aPattern, bool aIgnoreCase,
                                                        std::string& aError)
{
    // Only a yes or no for the whole text is ever asked, so nosubs keeps no capture groups;
    // extended selects the POSIX extended grammar.
    auto flags = std::regex::extended | std::regex::nosubs | std::regex::optimize;
    if (aIgnoreCase)
        flags |= std::regex::icase;
    try {
        auto compiled = std::make_unique<TCompiled>(TCompiled{std::regex(aPattern, flags)});
        return std::unique_ptr<TExtendedRegex>(new TExtendedRegex(std::move(compiled)));
    } catch (const std::regex_error& error) {
        // A pattern that fails to compile gives a null result with the library's message in
        // aError, never an exception to the caller.
        aError = error.what();
        return nullptr;
    }
}

bool TExtendedRegex::MatchesWhole(std::string_view aText) const
{
    // regex_match succeeds only when the pattern covers the whole text, not just a part of it.
    return std::regex_match(aText.begin(), aText.end(), FCompiled->Regex);
}

char32_t RegexCaseFormOf(char32_t aChar)
{
    // Values beyond Unicode and surrogate halves have no UTF-8 form, so they come back unchanged.
    if (aChar > 0x10FFFF || (aChar >= 0xD800 && aChar <= 0xDFFF))
        return aChar;
    std::string text;
    AppendUtf8(text, aChar);
    std::wstring wide = Widen(text);
    ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    const std::string raised = Narrow(wide);
    const TUtf8Char read = DecodeUtf8(raised, 0);
    // The system's upper case is taken only when it decodes to exactly one character that fills
    // the whole text; otherwise aChar comes back as it was.
    return read.Valid && read.Length == raised.size() ? read.CodePoint : aChar;
}
