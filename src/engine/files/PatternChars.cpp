// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/PatternChars.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool IsAsciiUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Visible ASCII runs from '!' (0x21) to '~' (0x7E), leaving out space and DEL.
bool IsAsciiGraph(char32_t c) { return c >= 0x21 && c <= 0x7E; }

// The classes of the C locale, which ASCII keeps in every UTF-8 locale.
bool IsInAsciiClass(char32_t c, TCharClass aClass)
{
    const bool alpha = IsAsciiUpper(c) || IsAsciiLower(c);
    switch (aClass) {
    case TCharClass::ccAlnum: return alpha || IsAsciiDigit(c);
    case TCharClass::ccAlpha: return alpha;
    case TCharClass::ccBlank: return c == ' ' || c == '\t';
    case TCharClass::ccCntrl: return c < 0x20 || c == 0x7F;
    case TCharClass::ccDigit: return IsAsciiDigit(c);
    case TCharClass::ccGraph: return IsAsciiGraph(c);
    case TCharClass::ccLower: return IsAsciiLower(c);
    case TCharClass::ccPrint: return IsAsciiGraph(c) || c == ' ';
    // Punctuation is whatever is visible but neither a letter nor a digit, such as '!', '_' or
    // '~'.
    case TCharClass::ccPunct: return IsAsciiGraph(c) && !alpha && !IsAsciiDigit(c);
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return (0x09 to
    // 0x0D).
    case TCharClass::ccSpace: return c == ' ' || (c >= '\t' && c <= '\r');
    case TCharClass::ccUpper: return IsAsciiUpper(c);
    case TCharClass::ccXdigit: return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    return false;
}

} // namespace

char32_t FoldCase(char32_t aChar, bool aByChars)
{
    // ASCII folds whether or not aByChars is set; 'Q' (0x51) plus 0x20 gives 'q' (0x71), and every
    // other code below 0x80 comes back unchanged.
    if (aChar < 0x80)
        return IsAsciiUpper(aChar) ? aChar + ('a' - 'A') : aChar;
    // Read by bytes, a value of 0x80 or above, such as the byte 0xC3, is compared unchanged.
    return aByChars ? LowerCaseOf(aChar) : aChar;
}

bool IsInClass(char32_t aChar, TCharClass aClass, bool aByChars)
{
    if (aChar < 0x80)
        return IsInAsciiClass(aChar, aClass);
    // Read by bytes, a value beyond ASCII belongs to no class at all.
    return aByChars && IsInCharClass(aChar, aClass);
}

std::optional<TCharClass> CharClassNamed(std::string_view aName)
{
    static constexpr std::array<std::pair<std::string_view, TCharClass>, 12> kNames{{
        {"alnum", TCharClass::ccAlnum},
        {"alpha", TCharClass::ccAlpha},
        {"blank", TCharClass::ccBlank},
        {"cntrl", TCharClass::ccCntrl},
        {"digit", TCharClass::ccDigit},
        {"graph", TCharClass::ccGraph},
        {"lower", TCharClass::ccLower},
        {"print", TCharClass::ccPrint},
        {"punct", TCharClass::ccPunct},
        {"space", TCharClass::ccSpace},
        {"upper", TCharClass::ccUpper},
        {"xdigit", TCharClass::ccXdigit},
    }};
    // Names are compared exactly, so "Alpha" or an unknown name gives nothing.
    for (const auto& [name, charClass] : kNames)
        if (name == aName)
            return charClass;
    return std::nullopt;
}

bool IsAscii(std::string_view aText)
{
    // This runs for nearly every name a query looks at: whole words, the last one overlapping the
    // one before, so that names of differing lengths take few differing branches.
    const char* text = aText.data();
    const std::size_t size = aText.size();
    // memcpy reads an unaligned word without alignment or aliasing trouble; byte order does not
    // matter, because only the top bit of each byte is tested.
    const auto load = [text](std::size_t aPos, auto aWord) {
        std::memcpy(&aWord, text + aPos, sizeof aWord);
        return aWord;
    };
    if (size >= 8) {
        // Starting from the last eight bytes covers the tail that the loop's whole words miss;
        // with 13 bytes this loads bytes 5 to 12, then the loop loads only 0 to 7, since 8 + 8 <
        // 13 fails.
        std::uint64_t any = load(size - 8, std::uint64_t{});
        for (std::size_t pos = 0; pos + 8 < size; pos += 8)
            any |= load(pos, std::uint64_t{});
        return (any & 0x8080808080808080ULL) == 0;
    }
    if (size >= 4)
        return ((load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{})) & 0x80808080U) == 0;
    if (size == 0)
        return true;
    // One to three bytes: the first, the middle and the last are all of them.
    const unsigned any = static_cast<unsigned char>(text[0]) | static_cast<unsigned char>(text[size / 2]) |
        static_cast<unsigned char>(text[size - 1]);
    return (any & 0x80U) == 0;
}

TPatternChar DecodePatternChar(std::string_view aText, std::size_t aPos)
{
    const auto lead = static_cast<unsigned char>(aText[aPos]);
    // A bad byte comes back as itself with Length 1, so a caller can step past it and still
    // compare it as a byte.
    const TPatternChar invalid{lead, 1, false};
    if (lead < 0x80)
        return {lead, 1, true};
    // The form's length, the lead's bits and the least code point it may carry.
    static constexpr struct {
        unsigned char First, Last, Mask;
        std::size_t Length;
        char32_t Least;
    } kForms[] = {{0xC2, 0xDF, 0x1F, 2, 0x80},
                  {0xE0, 0xEF, 0x0F, 3, 0x800},
                  {0xF0, 0xF7, 0x07, 4, 0x10000},
                  {0xF8, 0xFB, 0x03, 5, 0x200000},
                  {0xFC, 0xFD, 0x01, 6, 0x4000000}};
    // Leads 0x80 to 0xC1 (continuation bytes and overlong two-byte leads), as well as 0xFE and
    // 0xFF, fit no form and fall through as invalid.
    for (const auto& form : kForms) {
        if (lead < form.First || lead > form.Last)
            continue;
        // A form cut short by the end of the text is invalid and is never read past.
        if (aText.size() - aPos < form.Length)
            return invalid;
        char32_t c = lead & form.Mask;
        for (std::size_t k = 1; k < form.Length; ++k) {
            const auto next = static_cast<unsigned char>(aText[aPos + k]);
            // Every continuation byte must have the form 10xxxxxx.
            if ((next & 0xC0) != 0x80)
                return invalid;
            // Each continuation adds six bits; 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        // An overlong form is refused, as 0xE0 0x80 0x80 shows: it yields 0, which is below 0x800.
        // Surrogates are refused too.
        if (c < form.Least || (c >= 0xD800 && c <= 0xDFFF))
            return invalid;
        return {c, form.Length, true};
    }
    return invalid;
}

void AppendPatternChar(std::string& aText, char32_t aChar)
{
    if (aChar < 0x80) {
        aText += static_cast<char>(aChar);
        return;
    }
    std::size_t length = 2;
    // Picks the shortest form whose 5 * length + 1 payload bits hold aChar; 0xE9 stays at two
    // bytes (11 bits), while 0x20AC needs three (16 bits).
    while (length < 6 && aChar >= (char32_t{1} << (5 * length + 1)))
        ++length;
    // 0xFF00 >> length leaves length leading ones in the low byte, so three bytes give 0xE0 and
    // two give 0xC0.
    const auto leadBits = static_cast<unsigned char>(0xFF00U >> length);
    // The lead carries the bits above those the continuation bytes hold, so 0x20AC >> 12 is 0x2
    // and the lead is 0xE2.
    aText += static_cast<char>(leadBits | (aChar >> (6 * (length - 1))));
    for (std::size_t k = length - 1; k > 0; --k)
        aText += static_cast<char>(0x80 | ((aChar >> (6 * (k - 1))) & 0x3F));
}

bool IsValidUtf8(std::string_view aText)
{
    // Empty text is valid, and the scan stops at the first byte that starts no well-formed
    // character.
    for (std::size_t pos = 0; pos < aText.size();) {
        const TPatternChar read = DecodePatternChar(aText, pos);
        if (!read.Valid)
            return false;
        pos += read.Length;
    }
    return true;
}
