// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 on byte strings: reading one character, counting and cutting by characters, and turning
// text into valid UTF-8 or UTF-16LE. Valid means well-formed: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, written in place of what cannot be read.
inline constexpr char32_t kUtf8Replacement = 0xFFFD;

// One character read from UTF-8.
struct TUtf8Char {
    char32_t CodePoint = 0; // kUtf8Replacement when not Valid
    std::size_t Length = 0; // bytes taken; when not Valid, the maximal invalid subpart (1 to 3 bytes)
    bool Valid = false;
};

// The character starting at aText[aPos] (aPos < aText.size()). An invalid sequence is as long as
// the longest start of a valid one found there, at least one byte, so that replacing each invalid
// sequence with U+FFFD follows the usual practice.
TUtf8Char DecodeUtf8(std::string_view aText, std::size_t aPos);

// Counting and cutting by lead bytes: every byte but 10xxxxxx starts a character. For valid UTF-8
// that is its code points; stray bytes count as characters of their own, continuation bytes
// without a lead count as nothing.
std::size_t CountUtf8Chars(std::string_view aText);
// The byte length of the first aCount characters of aText (all of it when it has no more).
std::size_t Utf8PrefixLength(std::string_view aText, std::size_t aCount);
// The byte length of aText cut to at most aMaxBytes bytes without cutting a character apart: the
// cut moves back over the continuation bytes it would leave behind (three at the most, the most a
// character has). All of aText when it is no longer; 0 when the first character alone is longer.
std::size_t Utf8CutLength(std::string_view aText, std::size_t aMaxBytes);

// aCodePoint (at most U+10FFFF) as UTF-8, appended to aOut.
void AppendUtf8(std::string& aOut, char32_t aCodePoint);
// aText with each maximal invalid subpart replaced by U+FFFD.
std::string ToValidUtf8(std::string_view aText);
// aText as UTF-16LE bytes, appended to aOut; every byte of an invalid sequence becomes one U+FFFD.
void AppendUtf16Le(std::string& aOut, std::string_view aText);
