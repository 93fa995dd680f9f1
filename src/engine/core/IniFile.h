// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI text model that keeps what it does not understand. Section and key names compare
// without regard to (ASCII) case; blanks around names and values are ignored when reading. Lines
// before the first section, comment lines (";" or "#"), lines without "=" and every entry not
// written are kept verbatim. Any bytes parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    // Replaces the content with aBytes: a UTF-8 byte-order mark is skipped, lines end in CR LF, LF
    // or CR. The bytes are otherwise kept as they are (not checked as UTF-8).
    void Parse(std::string_view aBytes);

    // The whole content in UTF-8 with its byte-order mark and CR LF line ends. Every section is
    // followed by exactly one empty line (blank lines at the end of a section are folded into it).
    std::string Serialize() const;

    // The trimmed value of the first entry aKey in the first section aSection; nothing if either is
    // missing.
    std::optional<std::string> ReadString(std::string_view aSection, std::string_view aKey) const;

    // Sets the first entry aKey of the first section aSection (the line becomes aKey=aValue), or
    // appends the entry, or a new section holding it. Line breaks in aKey or aValue are dropped:
    // they cannot be stored in one line.
    void WriteString(std::string_view aSection, std::string_view aKey, std::string_view aValue);

private:
    struct TSection {
        std::string Name;               // trimmed, without brackets
        std::string HeaderLine;         // the line as read ("[" name "]" for new sections)
        std::vector<std::string> Lines; // lines after the header, up to the next section
    };

    TSection* FindSection(std::string_view aSection);
    const TSection* FindSection(std::string_view aSection) const;

    std::vector<std::string> FPreamble; // lines before the first section
    std::vector<TSection> FSections;
};
