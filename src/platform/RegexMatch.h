// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression (ERE), compiled once and then matched against whole texts.
// Backends: linux/ (the C library's regcomp and regexec under the C.UTF-8 locale, whatever locale
// the process runs in: "." and a bracket expression take one UTF-8 character, and a byte that is
// not part of valid UTF-8 is matched only by itself, as find -regex reads names there),
// windows/ (std::regex with its POSIX extended grammar, byte by byte).
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TExtendedRegex {
public:
    // The compiled aPattern, or nullptr with the system's reason in aError when it is not a valid
    // expression. aIgnoreCase: letters match either case.
    static std::unique_ptr<TExtendedRegex> Compile(const std::string& aPattern, bool aIgnoreCase, std::string& aError);
    ~TExtendedRegex();
    TExtendedRegex(const TExtendedRegex&) = delete;
    TExtendedRegex& operator=(const TExtendedRegex&) = delete;

    // Whether the expression matches all of aText (not merely a part of it). Safe to call from
    // several threads at once (on Linux they take turns inside the C library).
    bool MatchesWhole(std::string_view aText) const;

private:
    struct TCompiled; // the backend's compiled form
    explicit TExtendedRegex(std::unique_ptr<TCompiled> aCompiled);
    std::unique_ptr<TCompiled> FCompiled;
};

// The form in which the backend compares aChar, a character beyond ASCII, when case is ignored:
// its upper case (regexec raises the letters of the expression and of the text alike), or aChar
// itself when it has none.
char32_t RegexCaseFormOf(char32_t aChar);
