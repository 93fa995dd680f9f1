// SPDX-License-Identifier: GPL-3.0-or-later
// Characters as a name pattern compares them: case folding and the POSIX classes, with ASCII
// answered here and other characters asked of the platform's Unicode tables. A pattern is read
// either by UTF-8 characters or by bytes; read by bytes, only ASCII has case and classes, as in
// the C library under a UTF-8 locale.
#pragma once

#include "platform/UnicodeChars.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// aChar in lower case (ASCII 'A'..'Z' always; beyond ASCII only when aByChars).
char32_t FoldCase(char32_t aChar, bool aByChars);
// Whether aChar belongs to aClass (beyond ASCII only when aByChars).
bool IsInClass(char32_t aChar, TCharClass aClass, bool aByChars);
// The class of a bracket expression's "[:name:]": alnum, alpha, blank, cntrl, digit, graph,
// lower, print, punct, space, upper, xdigit.
std::optional<TCharClass> CharClassNamed(std::string_view aName);

// Whether every byte of aText is ASCII.
bool IsAscii(std::string_view aText);

// One character read as the C library reads UTF-8, which find's name matching follows: the forms
// of up to six bytes, code points up to 0x7FFFFFFF, no overlong form and no surrogate.
struct TPatternChar {
    char32_t Char = 0;
    std::size_t Length = 1;
    bool Valid = false; // when not, Char is the byte at the position and Length 1
};
TPatternChar DecodePatternChar(std::string_view aText, std::size_t aPos);
// aChar (up to 0x7FFFFFFF) in that form, appended to aText.
void AppendPatternChar(std::string& aText, char32_t aChar);
// Whether all of aText reads as such characters.
bool IsValidUtf8(std::string_view aText);
