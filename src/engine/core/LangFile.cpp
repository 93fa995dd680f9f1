// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/LangFile.h"

#include "platform/FileUtil.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

std::string DecodeUtf16(std::string_view aBytes, bool aBigEndian)
{
    std::string out;
    out.reserve(aBytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(aBytes.data());
    // A trailing odd byte belongs to no unit; it becomes one U+FFFD after the loop.
    const std::size_t units = aBytes.size() / 2;
    auto unitAt = [&](std::size_t aIndex) -> char16_t {
        const unsigned char b0 = p[2 * aIndex], b1 = p[2 * aIndex + 1];
        // Builds a 16-bit unit in the byte order the mark chose: bytes 3D D8 give 0xD83D
        // little-endian and 0x3DD8 big-endian.
        return static_cast<char16_t>(aBigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units) {
                const char16_t u2 = unitAt(i + 1);
                if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                    // A high and a low surrogate form one code point: 0xD83D, 0xDE00 give 0x10000
                    // + (0x3D << 10) + 0x200 = 0x1F600.
                    AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(u2) - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // A high surrogate at the end or before a non-low unit becomes U+FFFD, and the next
            // unit is then decoded on its own.
            AppendUtf8(out, kUtf8Replacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kUtf8Replacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (aBytes.size() % 2 != 0)
        AppendUtf8(out, kUtf8Replacement);
    return out;
}

} // namespace

std::string DecodeTextBytes(std::string_view aBytes)
{
    if (aBytes.starts_with("\xEF\xBB\xBF"))
        return ToValidUtf8(aBytes.substr(3));
    if (aBytes.starts_with("\xFF\xFE"))
        return DecodeUtf16(aBytes.substr(2), false);
    if (aBytes.starts_with("\xFE\xFF"))
        return DecodeUtf16(aBytes.substr(2), true);
    // Without a mark the bytes are read as UTF-8, so UTF-16 text lacking a mark is not recognised
    // as such.
    return ToValidUtf8(aBytes);
}

std::vector<std::string> SplitTextLines(std::string_view aText)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = aText.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = aText[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(aText.substr(start, i - start));
        // A CR directly followed by LF ends only one line: "a\r\nb" gives "a" and "b", while
        // "a\r\rb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < n && aText[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A trailing break leaves start equal to n, so no empty last line is added.
    if (start < n)
        lines.emplace_back(aText.substr(start));
    return lines;
}

std::string TLangFile::LangName() const
{
    for (const TLangLine& line : Lines)
        if (line.HasSeparator && SameTextAscii(line.Key, ";LangName"))
            return line.Value;
    return {};
}

TLangFile ParseLangFile(std::string_view aBytes)
{
    TLangFile file;
    for (std::string& text : SplitTextLines(DecodeTextBytes(aBytes))) {
        TLangLine line;
        // Splits at the first "=", so "a=b=c" keeps "b=c" as the value; a line without "=" keeps
        // its whole text as Key.
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos) {
            line.Key = text.substr(0, eq);
            line.Value = text.substr(eq + 1);
            line.HasSeparator = true;
        } else {
            line.Key = std::move(text);
        }
        file.Lines.push_back(std::move(line));
    }
    return file;
}

TLangFile ReadLangFile(const std::string& aPath)
{
    // A language file is some ten thousand lines at the most; 16 MiB leaves room for any real one.
    std::string bytes;
    // A nonzero error tests true, and its Code is read as an errno value to word the message.
    if (const TFileError e = ReadSmallFile(aPath, bytes, 16U << 20))
        throw std::runtime_error("Cannot read the language file " + aPath + ": " +
                                 std::generic_category().message(e.Code));
    return ParseLangFile(bytes);
}

std::string AsciiLower(std::string_view aText)
{
    std::string out(aText);
    // Bytes outside A-Z are kept, so multi-byte UTF-8 text passes unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // Different lengths never match; only A-Z are folded, so every other byte, UTF-8 letters
    // included, must be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
