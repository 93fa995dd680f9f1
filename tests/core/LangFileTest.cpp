// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/LangFile.h"

#include "engine/core/AppMessages.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::string_literals;

namespace {

// Holds one decoding case: a name shown on failure, the raw file bytes, and the expected UTF-8
// result.
struct TDecodeCase {
    const char* Name;
    std::string Bytes;
    std::string Expected;
};

// kFffd is the UTF-8 encoding of the replacement character U+FFFD.
const std::string kFffd = "\xEF\xBF\xBD";

} // namespace

TEST(LangFile, DecodesByByteOrderMarkAndReplacesBrokenSequences)
{
    // The s suffix keeps embedded NUL bytes. An overlong or encoded-surrogate sequence gets one
    // replacement per byte, while a truncated sequence at the end gets a single replacement.
    const TDecodeCase cases[] = {
        {"utf8 bom dropped",
         "\xEF\xBB\xBF"
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"no bom read as utf8",
         "Stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"},
        {"utf16 le",
         "\xFF\xFE"
         "A\0\x1F\x04"s,
         "A\xD0\x9F"},
        {"utf16 be",
         "\xFE\xFF"
         "\0A\x04\x1F"s,
         "A\xD0\x9F"},
        {"utf16 le surrogate pair",
         "\xFF\xFE"
         "\x3D\xD8\x00\xDE"s,
         "\xF0\x9F\x98\x80"},
        {"utf16 lone high surrogate at end",
         "\xFF\xFE"
         "A\0\x3D\xD8"s,
         "A" + kFffd},
        {"utf16 lone low surrogate",
         "\xFF\xFE"
         "\x00\xDE"
         "B\0"s,
         kFffd + "B"},
        {"utf16 high surrogate then plain unit",
         "\xFF\xFE"
         "\x3D\xD8"
         "C\0"s,
         kFffd + "C"},
        {"utf16 odd trailing byte",
         "\xFF\xFE"
         "A\0B"s,
         "A" + kFffd},
        {"bom only", "\xFF\xFE", ""},
        {"invalid utf8 lead",
         "a\xFF"
         "b",
         "a" + kFffd + "b"},
        {"truncated utf8 at end", "a\xE2\x82", "a" + kFffd},
        {"overlong encoding", "\xC0\xAF", kFffd + kFffd},
        {"encoded surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"nul kept", "a\0b"s, "a\0b"s},
    };
    for (const TDecodeCase& c : cases)
        EXPECT_EQ(DecodeTextBytes(c.Bytes), c.Expected) << c.Name;
}

TEST(LangFile, SplitsOnEveryKindOfLineEnd)
{
    using TLines = std::vector<std::string>;
    EXPECT_EQ(SplitTextLines(""), TLines{});
    EXPECT_EQ(SplitTextLines("a"), TLines{"a"});
    // CR LF counts as one break, and a lone CR or LF is also a break.
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (TLines{"a", "b", "c", "d"}));
    // A line end at the end of the text adds no empty last line.
    EXPECT_EQ(SplitTextLines("a\r\n"), TLines{"a"});
    EXPECT_EQ(SplitTextLines("\n\n"), (TLines{"", ""}));
    EXPECT_EQ(SplitTextLines("a\n\rb"), (TLines{"a", "", "b"})); // LF CR is two breaks
    EXPECT_EQ(SplitTextLines("\r"), TLines{""});
}

TEST(LangFile, ParsesKeyBeforeFirstEqualsWithoutTrimming)
{
    // The BOM is dropped, and the four kinds of line end yield six lines in total.
    const TLangFile file = ParseLangFile("\xEF\xBB\xBF;LangName=Deutsch\r\n"
                                         " Scan = Scannen \r\n"
                                         "a=b=c\n"
                                         "no separator\r"
                                         "=\n"
                                         "Empty=");
    ASSERT_EQ(file.Lines.size(), 6u);
    // Spaces around the key and the value are kept as written.
    EXPECT_EQ(file.Lines[1].Key, " Scan ");
    EXPECT_EQ(file.Lines[1].Value, " Scannen ");
    EXPECT_EQ(file.Lines[2].Key, "a");
    // Only the first '=' splits the line, so the value can contain '='.
    EXPECT_EQ(file.Lines[2].Value, "b=c");
    EXPECT_FALSE(file.Lines[3].HasSeparator);
    EXPECT_TRUE(file.Lines[4].HasSeparator);
    // A lone "=" still has a separator and gives an empty key.
    EXPECT_EQ(file.Lines[4].Key, "");
    EXPECT_EQ(file.Lines[5].Value, "");
    EXPECT_EQ(file.LangName(), "Deutsch");
}

TEST(LangFile, LangNameIsFirstHeaderInAnyCaseOnAnyLine)
{
    // The header name matches in any case, and the first header wins even when it comes after
    // other lines.
    EXPECT_EQ(ParseLangFile("Scan=Scannen\n;LANGNAME=Deutsch\n;LangName=Other").LangName(), "Deutsch");
    EXPECT_EQ(ParseLangFile("Scan=Scannen\n;LangName\n").LangName(), ""); // no "=": not a header
    // UTF-16 file: the header is found after decoding.
    const std::string utf16 = "\xFF\xFE;\0L\0a\0n\0g\0N\0a\0m\0e\0=\0\x1E\x04\n\0"s;
    // The UTF-16 input is decoded first, so the header is found in the UTF-8 text.
    EXPECT_EQ(ParseLangFile(utf16).LangName(), "\xD0\x9E");
}

TEST(LangFile, ReadingMissingFileThrowsWithItsName)
{
    testsupport::TTempFolder dir;
    try {
        // Reading a missing file must throw std::runtime_error, and its message must name the
        // file.
        ReadLangFile(dir / "xx.lng");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("xx.lng"), std::string::npos) << e.what();
    }
    testsupport::WriteFile(dir / "de.lng", "Scan=Scannen");
    // An existing file is read and parsed like ParseLangFile input.
    EXPECT_EQ(ReadLangFile(dir / "de.lng").Lines.at(0).Value, "Scannen");
}
