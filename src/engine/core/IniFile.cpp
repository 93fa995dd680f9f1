// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/IniFile.h"

#include "engine/core/LangFile.h"
#include "platform/StringUtil.h"

namespace {

constexpr std::string_view kBlanks = " \t";

// A section header: "[" name "]" after trimming; a missing "]" is tolerated.
bool ParseHeader(std::string_view aLine, std::string& aName)
{
    // Trimming first lets an indented header such as "  [Main]" count; "[" alone gives an empty
    // name, and "[a]b" keeps "a]b" because only a final "]" is removed.
    const std::string_view t = Trim(aLine, kBlanks);
    if (t.empty() || t.front() != '[')
        return false;
    std::string_view inner = t.substr(1);
    if (!inner.empty() && inner.back() == ']')
        inner.remove_suffix(1);
    aName = std::string(Trim(inner, kBlanks));
    return true;
}

// An entry line: key "=" value; comment lines and lines without "=" are none.
bool ParseEntry(std::string_view aLine, std::string_view& aKey, std::string_view& aValue)
{
    const std::string_view t = Trim(aLine, kBlanks);
    // Comment markers are recognised only at the start of the trimmed line, so "a=1 ;x" keeps ";x"
    // as part of its value.
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    aKey = Trim(t.substr(0, eq), kBlanks);
    aValue = Trim(t.substr(eq + 1), kBlanks);
    return true;
}

bool IsBlankLine(std::string_view aLine) { return Trim(aLine, kBlanks).empty(); }

// WriteString passes keys, values and new section names through this, so none can spill into
// further lines and change what the next Parse sees.
std::string WithoutLineBreaks(std::string_view aText)
{
    std::string out;
    out.reserve(aText.size());
    for (const char c : aText)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

} // namespace

void TIniFile::Parse(std::string_view aBytes)
{
    FPreamble.clear();
    FSections.clear();
    // The mark is dropped here and Serialize always writes one, so a file read without it gains it
    // when saved.
    if (aBytes.starts_with("\xEF\xBB\xBF"))
        aBytes.remove_prefix(3);
    // Header lines keep their raw text for Serialize; any other line goes to the preamble until
    // the first header, then to the latest section, so unparsed lines are written back as they
    // were.
    for (std::string& line : SplitTextLines(aBytes)) {
        std::string name;
        if (ParseHeader(line, name))
            FSections.push_back({std::move(name), std::move(line), {}});
        else if (FSections.empty())
            FPreamble.push_back(std::move(line));
        else
            FSections.back().Lines.push_back(std::move(line));
    }
}

std::string TIniFile::Serialize() const
{
    std::string out = "\xEF\xBB\xBF";
    for (const std::string& line : FPreamble)
        out.append(line).append("\r\n");
    for (const TSection& section : FSections) {
        out.append(section.HeaderLine).append("\r\n");
        // Trailing blank lines are cut and one empty line is written after the section, so
        // "[a]\r\nx=1\r\n\r\n\r\n" (lines "[a]", "x=1", "", "") serialises to
        // "[a]\r\nx=1\r\n\r\n".
        std::size_t count = section.Lines.size();
        while (count > 0 && IsBlankLine(section.Lines[count - 1]))
            --count;
        for (std::size_t i = 0; i < count; ++i)
            out.append(section.Lines[i]).append("\r\n");
        out.append("\r\n");
    }
    return out;
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view aSection) const
{
    // The first match wins, so a later section whose name differs only in case is never read or
    // written through this class.
    for (const TSection& section : FSections)
        if (SameTextAscii(section.Name, aSection))
            return &section;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view aSection)
{
    // Reuses the const search; the cast only removes the const added for the call, because this
    // object is not const.
    return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(aSection));
}

std::optional<std::string> TIniFile::ReadString(std::string_view aSection, std::string_view aKey) const
{
    const TSection* section = FindSection(aSection);
    if (section == nullptr)
        return std::nullopt;
    // Only the first entry whose key matches counts; lines ParseEntry rejects, such as comments,
    // are skipped.
    for (const std::string& line : section->Lines) {
        std::string_view key, value;
        if (ParseEntry(line, key, value) && SameTextAscii(key, aKey))
            return std::string(value);
    }
    return std::nullopt;
}

void TIniFile::WriteString(std::string_view aSection, std::string_view aKey, std::string_view aValue)
{
    // Line breaks are removed before the entry is built, so the value "a\nb" is stored as "ab".
    const std::string entry = WithoutLineBreaks(aKey) + "=" + WithoutLineBreaks(aValue);
    TSection* section = FindSection(aSection);
    if (section == nullptr) {
        const std::string name = WithoutLineBreaks(aSection);
        FSections.push_back({name, "[" + name + "]", {entry}});
        return;
    }
    for (std::string& line : section->Lines) {
        std::string_view key, value;
        if (ParseEntry(line, key, value) && SameTextAscii(key, aKey)) {
            // The whole line is replaced, so the old spacing around "=" is not kept.
            line = entry;
            return;
        }
    }
    // After the last non-blank line, so the section's closing empty line stays at its end.
    std::size_t at = section->Lines.size();
    // For lines "x=1", "", "" the scan stops at 1, so the new entry goes second and both blank
    // lines stay after it.
    while (at > 0 && IsBlankLine(section->Lines[at - 1]))
        --at;
    section->Lines.insert(section->Lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
}
