// SPDX-License-Identifier: GPL-3.0-or-later
// The C.UTF-8 locale as an object of its own, for the calls that must read text as UTF-8 whatever
// locale the process runs in (character classes, case, regular expressions).
#pragma once

#include <locale.h>

// Made once and kept for the life of the process. Where the system has no UTF-8 locale of that
// name, the plain "C" locale (bytes, ASCII classes).
locale_t Utf8Locale();

// Makes Utf8Locale() the calling thread's locale until the end of the scope.
class TUtf8LocaleScope {
public:
    TUtf8LocaleScope() : FPrevious(::uselocale(Utf8Locale())) {}
    ~TUtf8LocaleScope() { ::uselocale(FPrevious); }
    TUtf8LocaleScope(const TUtf8LocaleScope&) = delete;
    TUtf8LocaleScope& operator=(const TUtf8LocaleScope&) = delete;

private:
    locale_t FPrevious;
};
