// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Utf8.h"

namespace {

bool IsContinuation(unsigned char aByte) { return (aByte & 0xC0) == 0x80; }

} // namespace

TUtf8Char DecodeUtf8(std::string_view aText, std::size_t aPos)
{
    const auto* s = reinterpret_cast<const unsigned char*>(aText.data()) + aPos;
    // The caller must pass aPos < aText.size(). avail bounds the continuation loop so a sequence
    // cut off by the end of the text is never read past.
    const std::size_t avail = aText.size() - aPos;
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;  // the second byte's range: narrower after E0, ED, F0 and F4,
    unsigned char high = 0xBF; // which would otherwise start overlong forms, surrogates or too much
    // Leads C0 and C1 are excluded because they could only start overlong two-byte forms. F5 to FF
    // and stray continuation bytes fall through to a one-byte invalid result.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {kUtf8Replacement, 1, false};
    }
    // k counts the bytes accepted so far, and the loop stops at the first out-of-range byte or at
    // the end of the text. Example: "E2 82" at the end gives k=2 < 3, so both bytes become one
    // invalid character of Length 2.
    std::size_t k = 1;
    for (; k < length && k < avail; ++k) {
        const unsigned char b = s[k];
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            break;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (k < length)
        return {kUtf8Replacement, k, false};
    return {cp, length, true};
}

std::size_t CountUtf8Chars(std::string_view aText)
{
    std::size_t count = 0;
    for (const char c : aText)
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++count;
    return count;
}

std::size_t Utf8PrefixLength(std::string_view aText, std::size_t aCount)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < aText.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(aText[i])) && count++ == aCount)
            return i;
    return aText.size();
}

std::size_t Utf8CutLength(std::string_view aText, std::size_t aMaxBytes)
{
    if (aText.size() <= aMaxBytes)
        return aText.size();
    std::size_t cut = aMaxBytes;
    // aText[cut] is the first byte dropped; it is in range because the size exceeds aMaxBytes. If
    // it is a continuation byte, the character straddles the cut. Example: "aé" (61 C3 A9) with
    // aMaxBytes 2 moves the cut back to 1.
    for (int step = 0; step < 3 && cut > 0 && IsContinuation(static_cast<unsigned char>(aText[cut])); ++step)
        --cut;
    return cut;
}

void AppendUtf8(std::string& aOut, char32_t aCodePoint)
{
    if (aCodePoint < 0x80) {
        aOut += static_cast<char>(aCodePoint);
    } else if (aCodePoint < 0x800) {
        // Example: U+00E9 becomes C3 A9.
        aOut += static_cast<char>(0xC0 | (aCodePoint >> 6));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else if (aCodePoint < 0x10000) {
        aOut += static_cast<char>(0xE0 | (aCodePoint >> 12));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else {
        aOut += static_cast<char>(0xF0 | (aCodePoint >> 18));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 12) & 0x3F));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    }
}

std::string ToValidUtf8(std::string_view aText)
{
    std::string out;
    out.reserve(aText.size());
    // Length is at least 1 in every case, so the loop always advances. An invalid subpart of up to
    // three bytes yields one U+FFFD.
    for (std::size_t i = 0; i < aText.size();) {
        const TUtf8Char ch = DecodeUtf8(aText, i);
        if (ch.Valid)
            out.append(aText.substr(i, ch.Length));
        else
            AppendUtf8(out, kUtf8Replacement);
        i += ch.Length;
    }
    return out;
}

void AppendUtf16Le(std::string& aOut, std::string_view aText)
{
    // No byte yields more than two bytes of UTF-16 (a four-byte sequence makes a surrogate pair).
    const std::size_t start = aOut.size();
    aOut.resize(start + 2 * aText.size());
    char* p = aOut.data() + start;
    auto put = [&p](char32_t aUnit) {
        *p++ = static_cast<char>(aUnit & 0xFF);
        *p++ = static_cast<char>((aUnit >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < aText.size();) {
        if (static_cast<unsigned char>(aText[i]) < 0x80) {
            put(static_cast<unsigned char>(aText[i++]));
            continue;
        }
        const TUtf8Char ch = DecodeUtf8(aText, i);
        if (!ch.Valid) {
            put(kUtf8Replacement);
            // Unlike ToValidUtf8, only one byte is skipped here, so every byte of an invalid
            // sequence gets its own U+FFFD.
            ++i;
            continue;
        }
        if (ch.CodePoint >= 0x10000) {
            // Example: U+1F600 gives v=0xF600, so the pair is D83D, then DE00.
            const char32_t v = ch.CodePoint - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(ch.CodePoint);
        }
        i += ch.Length;
    }
    // The buffer was sized for the worst case, so it is shrunk to what was actually written.
    aOut.resize(static_cast<std::size_t>(p - aOut.data()));
}
