// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnicodeChars.h"

#include <windows.h>

namespace {

// aChar through one of the system's in-place case mappings (CharLowerBuffW, CharUpperBuffW),
// written as UTF-16 and read back; aChar itself beyond Unicode.
template <typename TMapping>
char32_t MappedCase(char32_t aChar, TMapping aMapping)
{
    // Lone surrogate codes have no UTF-16 encoding of their own either, so they pass through
    // unmapped.
    if (aChar > 0x10FFFF || (aChar >= 0xD800 && aChar <= 0xDFFF))
        return aChar;
    wchar_t units[2];
    DWORD count = 1;
    if (aChar < 0x10000) {
        units[0] = static_cast<wchar_t>(aChar);
    } else {
        // Split into a surrogate pair, e.g. U+1F600: 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 =
        // 0x3D gives 0xD83D, 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        units[0] = static_cast<wchar_t>(0xD800 + ((aChar - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((aChar - 0x10000) & 0x3FF));
        count = 2;
    }
    aMapping(units, count);
    // The mapping rewrites the units in place and keeps their count, so a pair comes back as a
    // pair.
    if (count == 1)
        return units[0];
    // Reverses the split: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (static_cast<char32_t>(units[1]) - 0xDC00);
}

} // namespace

char32_t LowerCaseOf(char32_t aChar)
{
    return MappedCase(aChar, [](wchar_t* aUnits, DWORD aCount) { ::CharLowerBuffW(aUnits, aCount); });
}

char32_t UpperCaseOf(char32_t aChar)
{
    return MappedCase(aChar, [](wchar_t* aUnits, DWORD aCount) { ::CharUpperBuffW(aUnits, aCount); });
}

bool IsInCharClass(char32_t aChar, TCharClass aClass)
{
    if (aChar >= 0x10000) // the system's character types describe single UTF-16 units
        return false;
    const auto unit = static_cast<wchar_t>(aChar);
    WORD type = 0;
    // A failed type query counts as belonging to no class.
    if (!::GetStringTypeW(CT_CTYPE1, &unit, 1, &type))
        return false;
    // Graph is alpha, digit or punctuation; print adds anything marked blank to these.
    const bool graph = (type & (C1_ALPHA | C1_DIGIT | C1_PUNCT)) != 0;
    switch (aClass) {
    case TCharClass::ccAlnum: return (type & (C1_ALPHA | C1_DIGIT)) != 0;
    case TCharClass::ccAlpha: return (type & C1_ALPHA) != 0;
    case TCharClass::ccBlank: return (type & C1_BLANK) != 0;
    case TCharClass::ccCntrl: return (type & C1_CNTRL) != 0;
    case TCharClass::ccDigit: return (type & C1_DIGIT) != 0;
    case TCharClass::ccGraph: return graph;
    case TCharClass::ccLower: return (type & C1_LOWER) != 0;
    case TCharClass::ccPrint: return graph || (type & C1_BLANK) != 0;
    case TCharClass::ccPunct: return (type & C1_PUNCT) != 0;
    case TCharClass::ccSpace: return (type & C1_SPACE) != 0;
    case TCharClass::ccUpper: return (type & C1_UPPER) != 0;
    case TCharClass::ccXdigit: return (type & C1_XDIGIT) != 0;
    }
    // Reached only for a value outside the listed classes.
    return false;
}
