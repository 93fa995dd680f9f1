// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnicodeChars.h"
#include "platform/linux/Utf8Locale.h"

#include <wctype.h>

// Case mapping uses the shared UTF-8 locale object rather than the thread's current locale, so the
// result does not depend on the locale the process runs in.
char32_t LowerCaseOf(char32_t aChar)
{
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(aChar), Utf8Locale()));
}

char32_t UpperCaseOf(char32_t aChar)
{
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(aChar), Utf8Locale()));
}

// Each class is tested with the matching iswxxx_l call in the shared UTF-8 locale, and any nonzero
// result becomes true.
bool IsInCharClass(char32_t aChar, TCharClass aClass)
{
    const auto c = static_cast<wint_t>(aChar);
    const locale_t locale = Utf8Locale();
    switch (aClass) {
    case TCharClass::ccAlnum: return ::iswalnum_l(c, locale) != 0;
    case TCharClass::ccAlpha: return ::iswalpha_l(c, locale) != 0;
    case TCharClass::ccBlank: return ::iswblank_l(c, locale) != 0;
    case TCharClass::ccCntrl: return ::iswcntrl_l(c, locale) != 0;
    case TCharClass::ccDigit: return ::iswdigit_l(c, locale) != 0;
    case TCharClass::ccGraph: return ::iswgraph_l(c, locale) != 0;
    case TCharClass::ccLower: return ::iswlower_l(c, locale) != 0;
    case TCharClass::ccPrint: return ::iswprint_l(c, locale) != 0;
    case TCharClass::ccPunct: return ::iswpunct_l(c, locale) != 0;
    case TCharClass::ccSpace: return ::iswspace_l(c, locale) != 0;
    case TCharClass::ccUpper: return ::iswupper_l(c, locale) != 0;
    case TCharClass::ccXdigit: return ::iswxdigit_l(c, locale) != 0;
    }
    // Reached only for a value outside the enumerators listed above, which counts as in no class.
    return false;
}
