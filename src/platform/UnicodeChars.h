// SPDX-License-Identifier: GPL-3.0-or-later
// What a character is beyond ASCII: its lower- and upper-case forms and its POSIX character classes, as the
// system's Unicode tables say. Name patterns use them to compare without case and to test classes
// such as "[[:alpha:]]" on letters like "é" or "Ж"; callers answer ASCII themselves, which is faster.
// Backends: linux/ (the C library's tables of the C.UTF-8 locale, whatever locale the process
// runs in), windows/ (the system's own case mapping and character types).
#pragma once

enum class TCharClass : unsigned char {
    ccAlnum,
    ccAlpha,
    ccBlank,
    ccCntrl,
    ccDigit,
    ccGraph,
    ccLower,
    ccPrint,
    ccPunct,
    ccSpace,
    ccUpper,
    ccXdigit,
};

// aChar's lower-case form, or aChar itself when it has none.
char32_t LowerCaseOf(char32_t aChar);
// aChar's upper-case form, or aChar itself when it has none (or when it is more than one character).
char32_t UpperCaseOf(char32_t aChar);
// Whether aChar belongs to aClass.
bool IsInCharClass(char32_t aChar, TCharClass aClass);
