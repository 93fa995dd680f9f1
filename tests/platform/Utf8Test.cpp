// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8: reading one character (valid, overlong, surrogate, truncated, out of range), replacing
// what is invalid, UTF-16LE, and counting and cutting by characters.
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

// One expectation for DecodeUtf8 at byte offset Pos: the code point it reports, how many bytes it
// consumed, and whether the bytes formed a valid character.
struct TDecodeCase {
    std::string Text;
    std::size_t Pos;
    char32_t CodePoint; // kUtf8Replacement for invalid sequences
    // Bytes consumed from Pos. For invalid input this is the maximal invalid subpart, so decoding
    // can resume right after it: for "\xE2\x82z", E2 82 is a good start of a three-byte sequence
    // cut short by 'z', so the length is 2 and the next decode begins at 'z'.
    std::size_t Length;
    bool Valid;
};

TEST(Utf8, DecodesOneCharacter)
{
    // Overlong, surrogate and too-large forms consume only the lead byte because their second byte
    // is already outside the range Unicode allows after that lead (E0 needs A0..BF, ED needs
    // 80..9F, F0 needs 90..BF, F4 needs 80..8F). For example, F0 8F fails at 8F, so the length is
    // 1.
    const TDecodeCase cases[] = {
        // valid, at the edges of each length
        {"A", 0, 0x41, 1, true},
        {std::string("\0", 1), 0, 0, 1, true},
        {"\xC2\x80", 0, 0x80, 2, true},
        {"\xDF\xBF", 0, 0x7FF, 2, true},
        {"\xE0\xA0\x80", 0, 0x800, 3, true},
        {"\xED\x9F\xBF", 0, 0xD7FF, 3, true},
        {"\xEE\x80\x80", 0, 0xE000, 3, true},
        {"\xEF\xBF\xBF", 0, 0xFFFF, 3, true},
        {"\xF0\x90\x80\x80", 0, 0x10000, 4, true},
        {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, true},
        {"a\xC3\xA9z", 1, 0xE9, 2, true},
        // overlong forms
        {"\xC0\x80", 0, kUtf8Replacement, 1, false},
        {"\xC1\xBF", 0, kUtf8Replacement, 1, false},
        {"\xE0\x80\x80", 0, kUtf8Replacement, 1, false},
        {"\xE0\x9F\xBF", 0, kUtf8Replacement, 1, false},
        {"\xF0\x8F\xBF\xBF", 0, kUtf8Replacement, 1, false},
        // surrogates
        {"\xED\xA0\x80", 0, kUtf8Replacement, 1, false},
        {"\xED\xBF\xBF", 0, kUtf8Replacement, 1, false},
        // truncated: the invalid part is as long as the start of a valid sequence found
        {"\xC3", 0, kUtf8Replacement, 1, false},
        {"\xE2\x82", 0, kUtf8Replacement, 2, false},
        {"\xE2\x82z", 0, kUtf8Replacement, 2, false},
        {"\xF0\x9F\x98", 0, kUtf8Replacement, 3, false},
        {"\xF0\x9F\x98\xC3\xA9", 0, kUtf8Replacement, 3, false},
        {"\xC3\xA9\xE2", 2, kUtf8Replacement, 1, false},
        // beyond U+10FFFF, and bytes that never start a character
        {"\xF4\x90\x80\x80", 0, kUtf8Replacement, 1, false},
        {"\xF5\x80\x80\x80", 0, kUtf8Replacement, 1, false},
        {"\xFF", 0, kUtf8Replacement, 1, false},
        {"\x80\x80", 0, kUtf8Replacement, 1, false},
        {"\xBF", 0, kUtf8Replacement, 1, false},
    };
    for (const TDecodeCase& c : cases) {
        const TUtf8Char ch = DecodeUtf8(c.Text, c.Pos);
        // Each failure message carries the input bytes, so the failing row of the table can be
        // told apart.
        EXPECT_EQ(ch.Valid, c.Valid) << testing::PrintToString(c.Text);
        EXPECT_EQ(ch.Length, c.Length) << testing::PrintToString(c.Text);
        EXPECT_EQ(static_cast<std::uint32_t>(ch.CodePoint), static_cast<std::uint32_t>(c.CodePoint))
            << testing::PrintToString(c.Text);
    }
}

// Round-trips every Unicode scalar value, 0x110000 code points minus the 2048 surrogates, which is
// 1,112,064 encodings.
TEST(Utf8, EveryCodePointEncodesAndDecodesBack)
{
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are skipped because their three-byte forms decode as invalid (see the ED A0
        // 80 case above), so they cannot round-trip.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string text;
        AppendUtf8(text, cp);
        // The expected length follows the encoding boundaries: 0x7F gives 1, 0x7FF gives 2, 0x800
        // gives 3, 0xFFFF gives 3 and 0x10000 gives 4.
        const std::size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        const TUtf8Char ch = DecodeUtf8(text, 0);
        // ASSERT stops the test at the first bad code point instead of reporting up to a million
        // failures; text.size() also checks that AppendUtf8 wrote nothing beyond the one
        // character.
        ASSERT_TRUE(ch.Valid && ch.CodePoint == cp && ch.Length == length && text.size() == length)
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

// Each maximal invalid subpart becomes one U+FFFD. In the third case, F1 80 80 is cut off by E1,
// E1 80 by C2, and C2 by 'b': three replacements. Each stray 80 or BF gets its own. In C0 AF ED A0
// 80, every byte is its own subpart, giving five.
TEST(Utf8, ReplacesEachMaximalInvalidSubpart)
{
    // U+FFFD encoded as UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain h\xC3\xA9 \xF0\x9F\x98\x80", "plain h\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a" + r + r + r + "b" + r + "c" + r + r + "d"},
        {"\xC0\xAF\xED\xA0\x80", r + r + r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"end\xF0\x9F\x98", "end" + r},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ToValidUtf8(in), out) << testing::PrintToString(in);
}

// Unlike ToValidUtf8, each invalid byte gets its own FD FF, so E2 82 yields two replacements.
// Valid input is re-encoded: E2 82 AC is U+20AC, giving AC 20; F0 9F 98 80 is U+1F600, giving the
// surrogate pair D83D DE00, written low byte first.
TEST(Utf8, Utf16LeWithOneReplacementPerInvalidByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"A\xC3\xA9", std::string("A\0\xE9\0", 4)},
        {"\xE2\x82\xAC", std::string("\xAC\x20", 2)},
        {"\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},
        {"\xE2\x82z", std::string("\xFD\xFF\xFD\xFFz\0", 6)},
        {"\xED\xA0\x80", std::string("\xFD\xFF\xFD\xFF\xFD\xFF", 6)},
    };
    for (const auto& [in, out] : cases) {
        // Starting from "xy" checks that the output is appended to existing content, not written
        // over it.
        std::string appended = "xy";
        AppendUtf16Le(appended, in);
        EXPECT_EQ(appended, "xy" + out) << testing::PrintToString(in);
    }
}

// Characters are counted by lead bytes, meaning any byte not of the form 10xxxxxx. So FF counts as
// one and stray continuation bytes count as none. Utf8PrefixLength gives the bytes covering the
// first Keep characters and the whole string when Keep is larger. Leading continuation bytes stay
// with the start even at Keep 0.
TEST(Utf8, CountsAndCutsByLeadBytes)
{
    struct TCase {
        std::string Text;
        std::size_t Count;
        std::size_t Keep;
        std::size_t PrefixLength;
    };
    const TCase cases[] = {
        {"", 0, 0, 0},
        {"abc", 3, 2, 2},
        {"abc", 3, 5, 3},
        {"h\xC3\xA9llo", 5, 2, 3},
        {"h\xC3\xA9llo", 5, 1, 1},
        {"\xF0\x9F\x98\x80x", 2, 1, 4},
        {"\x80\x80"
         "a",
         1, 0, 2}, // continuation bytes without a lead count as nothing and stay with the start
        {"\xFFx", 2, 1, 1},
        {"\xC3\xA9", 1, 0, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CountUtf8Chars(c.Text), c.Count) << testing::PrintToString(c.Text);
        EXPECT_EQ(Utf8PrefixLength(c.Text, c.Keep), c.PrefixLength) << testing::PrintToString(c.Text) << " " << c.Keep;
    }
}

// Utf8CutLength never ends inside a character: from MaxBytes it steps back over continuation
// bytes. For "a F0 9F 98 80 z" with 4, the bytes at 4, 3 and 2 are continuations, so it stops at
// the F0 at 1. After three such steps it stops regardless, so "a" plus five 80s with 5 gives 2.
TEST(Utf8, CutsToAByteBudgetBetweenCharacters)
{
    const struct {
        std::string Text;
        std::size_t MaxBytes;
        std::size_t Length;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"", 0, 0},
        {"a\xC3\xA9", 2, 1}, // not inside the two-byte character
        {"a\xC3\xA9", 3, 3},
        {"a\xF0\x9F\x98\x80z", 4, 1}, // back over all three continuation bytes
        {"a\xF0\x9F\x98\x80z", 5, 5},
        {"\xF0\x9F\x98\x80", 2, 0},      // the first character alone is too long
        {"a\x80\x80\x80\x80\x80", 5, 2}, // stray continuation bytes: three steps back at the most
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8CutLength(c.Text, c.MaxBytes), c.Length) << testing::PrintToString(c.Text) << " " << c.MaxBytes;
}

} // namespace
