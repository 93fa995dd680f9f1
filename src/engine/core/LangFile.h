// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of language files (".lng"): the byte-order mark picks the encoding, lines end in CR LF,
// LF or CR, and every useful line is key "=" value. Any bytes parse; nothing here crashes on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Turns the bytes of a text file into UTF-8. A UTF-8, UTF-16 LE or UTF-16 BE byte-order mark selects
// that encoding and is dropped; without one the bytes are read as UTF-8 (this platform's stand-in for
// an ANSI code page). Malformed sequences, lone surrogates and a dangling odd byte become U+FFFD.
std::string DecodeTextBytes(std::string_view aBytes);

// Splits at CR LF, LF or lone CR. A line break at the very end starts no further line, so "" gives
// no lines and "a\n" one.
std::vector<std::string> SplitTextLines(std::string_view aText);

// One line of a language file. Key is the text before the first "=", Value the text after it;
// nothing is trimmed. A line without "=" has HasSeparator false and is never used for look-ups.
struct TLangLine {
    std::string Key;
    std::string Value;
    bool HasSeparator = false;
};

struct TLangFile {
    std::vector<TLangLine> Lines;

    // Value of the first line whose key is ";LangName" in any letter case; empty if there is none.
    std::string LangName() const;
};

// Parses the bytes of a whole language file.
TLangFile ParseLangFile(std::string_view aBytes);

// Reads and parses a language file. Throws std::runtime_error naming the file when it cannot be
// opened or read; a file that opens is never rejected for its content.
TLangFile ReadLangFile(const std::string& aPath);

// ASCII-only lower-casing and case-insensitive comparison, for codes, section and key names.
std::string AsciiLower(std::string_view aText);
bool SameTextAscii(std::string_view a, std::string_view b);
