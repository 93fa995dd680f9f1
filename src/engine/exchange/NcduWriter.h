// SPDX-License-Identifier: GPL-3.0-or-later
// TNcduWriter: writes a folder tree in the JSON export format 1.2 that other disk tools read and
// write ("[1,2,{header},[{folder},{file},...]]"), streamed: one item at a time, nothing kept.
#pragma once

#include "engine/scan/ScanRules.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// One file or folder as the format describes it. Zero sizes and unset marks are left out of the
// output, as the other tools write them.
struct TNcduItem {
    std::string_view Name;            // raw bytes; the start folder's name is its full path
    std::int64_t ASize = 0;           // apparent size (length)
    std::int64_t DSize = 0;           // disk usage (allocated blocks times 512)
    std::optional<std::uint64_t> Dev; // written for the start folder and for other file systems
    bool HardLink = false;            // written with Ino and NLink ("hlnkc")
    std::uint64_t Ino = 0;
    std::uint64_t NLink = 0;
    bool NotRegular = false;           // a link, a device, a pipe or a socket ("notreg")
    bool ReadError = false;            // it (or, for a folder, some of its entries) could not be read
    std::string_view Excluded;         // "othfs", "pattern", ...; empty when not excluded
    std::optional<std::int64_t> MTime; // last modification, seconds since 1970 (UTC)
};

// The "excluded" marks the format knows: another file system, and what exclude patterns (or a
// cache tag) left out; ncdu writes also "kernfs" and "frmlink".
inline constexpr std::string_view kNcduExcludedOtherFs = "othfs";
inline constexpr std::string_view kNcduExcludedByPattern = "pattern";

// The header's key of the scan rules a tree was scanned with: a list of the rules in force, each
// as a line of TScanRules::ToLines ("hidden:1", "pattern:1:*.o"), in their order.
inline constexpr std::string_view kNcduRulesKey = "quarvel_scan_rules";

// aName as a JSON string body (without the quotes) the way the other tools escape it: '"' and '\'
// with a backslash, control characters as \b \f \n \r \t or \u00XX (DEL too), every other byte,
// bytes that are not UTF-8 included, as it is. Appended to aOut.
void AppendNcduString(std::string& aOut, std::string_view aName);

class TNcduWriter {
public:
    // Writes to aOut, which the caller opens and closes.
    explicit TNcduWriter(std::FILE* aOut) : FOut(aOut) {}
    TNcduWriter(const TNcduWriter&) = delete;
    TNcduWriter& operator=(const TNcduWriter&) = delete;

    // The header; call once, first. aTimestamp in seconds since 1970 (UTC). aHost: the machine
    // the tree is on ("hostname", which the other tools pass over); left out when empty. aRules:
    // the scan rules in force when the tree was scanned (kNcduRulesKey, which the other tools pass
    // over as they pass over any key of the header they do not know), an empty list for none;
    // left out when null, for a tree whose rules are not known.
    void Begin(std::string_view aProgName, std::string_view aProgVersion, std::int64_t aTimestamp,
               std::string_view aHost = {}, const TScanRules* aRules = nullptr);
    // A folder whose entries follow, up to the matching CloseFolder. The first is the start.
    void OpenFolder(const TNcduItem& aFolder);
    void CloseFolder();
    // A file (anything that is not a folder entered), in the folder opened last.
    void File(const TNcduItem& aItem);
    // A folder that is not entered (another file system, excluded, unreadable): an open folder
    // that is closed at once.
    void EmptyFolder(const TNcduItem& aFolder)
    {
        OpenFolder(aFolder);
        CloseFolder();
    }
    // Closes the document and flushes it; false when some write failed (then also earlier).
    bool Finish();
    // Why the first write that failed did (an errno value, e.g. ENOSPC); 0 while none has.
    int Error() const { return FError; }

private:
    void Separate();
    void AppendItem(const TNcduItem& aItem);
    void FlushIfFull();
    // Notes a failed write with the errno value it left (the stream's later calls may lose it).
    void WriteFailed();
    std::FILE* FOut;
    std::string FBuffer;
    bool FFirst = true; // nothing written yet in the folder opened last
    bool FFailed = false;
    int FError = 0;
};
