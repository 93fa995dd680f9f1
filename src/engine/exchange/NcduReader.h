// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a JSON export of ncdu or gdu (format 1.x: "[1,2,{header},[{folder},{file},...]]") into
// the folder totals a scan gives, streamed: besides the record of every file (which has a cap),
// memory grows with the counted folders, the depth and the sub-folders of the open folders, not
// with the files, and stays within a budget. Survives any bytes: a damaged or hostile file gives
// an error with its position.
#pragma once

#include "engine/scan/Scanner.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A source of bytes: fills up to aSize bytes of aBuffer and returns how many, 0 at the end, or -1
// after setting aError.
using TReadBytes = std::function<std::ptrdiff_t(char* aBuffer, std::size_t aSize, std::string& aError)>;

struct TImportLimits {
    // Folders inside folders (other nested arrays and objects count too). Deeper than any tree a
    // real file system holds (paths of 10,000 levels exist; 100,000 levels need a path of at least
    // 200 KB), small enough that the stack of open folders stays a few megabytes.
    std::size_t MaxDepth = 100000;
    // Bytes of one string once read (a file name has at most 255; the root's path may be long).
    std::size_t MaxString = 65536;
    // Bytes of an entry's name: 255 on Linux (NAME_MAX), at most 765 for a Windows name of 255
    // UTF-16 units; room to spare, but no name of megabytes kept once per folder.
    std::size_t MaxName = 4096;
    // Bytes of the path of the folder being read (the root's name, the names of the folders open
    // inside it and their separators): far more than the deepest real tree needs.
    std::size_t MaxPath = 4 * 1024 * 1024;
    // How many of the biggest counted files TImportedScan::LargestFiles keeps (a scan's default).
    std::size_t LargestFiles = TScanner::kLargestFiles;
    // Bytes of those files' paths together: the list ends before a file whose path would go past
    // it (only a hostile file, a thousand paths of hundreds of kilobytes, gets there).
    std::size_t MaxLargestFilesBytes = 16 * 1024 * 1024;
    // How many folders marked "read_error" TImportedScan::UnreadableFolders names, and the bytes
    // of their paths together: the first ones of the file that keep within both.
    std::size_t UnreadableFolders = TScanner::kUnreadableKept;
    std::size_t MaxUnreadableBytes = 16 * 1024 * 1024;
    // How many folders and entries (files) together the record of every file keeps
    // (TImportedScan::Index); a bigger export is read without it. 0 keeps none. At some 20 bytes
    // and a name an entry, 40 and a name a folder, 20 million take 500 MB to 1 GB.
    std::uint64_t MaxKeptEntries = 20'000'000;
    // Bytes of memory the reading may take, by its own count of what it keeps and of the tree it
    // makes at the end. The record of every file goes first when they run out (as past
    // MaxKeptEntries); if the folder totals alone need more, reading ends with "too large to read
    // here". Unset: no bound, but ImportScanFile takes a share of the memory the system has free.
    std::optional<std::uint64_t> MaxMemory;
    // When set, reading ends with the error "stopped" once it holds true (checked every 64 KB of
    // input and every few thousand entries).
    const std::atomic<bool>* Stop = nullptr;
};

// The times an import keeps: from 0001-01-01 00:00:00 to 9999-12-31 23:59:59 UTC, the years a
// calendar shows with four digits. No file system writes others, so one outside is unknown.
inline constexpr std::int64_t kFirstKnownTime = -62135596800;
inline constexpr std::int64_t kLastKnownTime = 253402300799;

// An export read in.
struct TImportedScan {
    // The folder totals, counted as a scan counts them: the files' apparent sizes ("asize"), each
    // name once (a file with several names, hard links, once per name), links and other special
    // files ("notreg") and excluded entries not at all, only files bigger than the size limit.
    // Keyed below RootPath; no keys above it.
    TFolderTree Folders;
    std::string RootPath; // the export's start: its root folder's name, no trailing separator
    std::string ProgName; // from the header ("ncdu", "gdu", "quarvel"); empty when missing
    std::string ProgVersion;
    std::string Host;           // the machine the export was made on ("hostname"); empty when it does not say
    std::int64_t Timestamp = 0; // seconds since 1970 (UTC); 0 when missing
    // The scan rules the tree was scanned with, as the header gives them (kNcduRulesKey,
    // engine/exchange/NcduWriter.h); nothing when it does not say (an export of another tool, or
    // of a version before rules were written), or says it in a way this version cannot take whole
    // (a rule it does not know, more rules than a scan may apply, a value that is no such list):
    // the rules are then unknown, which is not the same as none.
    std::optional<TScanRules> Rules;
    std::uint64_t Files = 0; // every file entry
    // As every screen counts them (engine/scan/TreeCounts.h): the regular files the rules did not
    // leave out and that could be read, and the folders below the root that were not left out
    // (another file system, a rule).
    std::uint64_t RegularFiles = 0;
    std::uint64_t FoldersBelow = 0;
    std::uint64_t Counted = 0;     // those counted
    std::uint64_t FolderCount = 0; // every folder entry, the root included
    std::uint64_t Unreadable = 0;  // folders marked "read_error"
    // The paths of those folders in the file's order, as many as TImportLimits allows.
    std::vector<std::string> UnreadableFolders;
    std::uint64_t Excluded = 0; // entries marked "excluded" (other file systems, patterns ...)
    // Times (the header's "timestamp", entries' "mtime") outside the years 1 to 9999: no file
    // system writes them, no calendar shows them. Each is taken as unknown, as if the export did
    // not give it (0; a missing timestamp makes the file's own time the scan's moment).
    std::uint64_t UnknownTimes = 0;
    // The most memory the reading held, by the count that MaxMemory bounds.
    std::uint64_t PeakBytes = 0;
    // Every folder and entry of the export (their sizes, space, times and kinds as it gives
    // them), unless it holds more than TImportLimits::MaxKeptEntries; null then.
    std::shared_ptr<const TFileIndex> Index;
    // The biggest counted files, as TScanner::LargestFiles has them: full paths below RootPath,
    // biggest first, equal sizes nearer the root first (fewer folders down), then in the byte
    // order of their paths; as many as TImportLimits::MaxLargestFilesBytes holds.
    std::vector<TLargeFile> LargestFiles;
};

// Reads an export from aRead. A file counts if its size is greater than aFileSizeLimit. Returns
// nothing and sets aError ("line L, column C (byte B): what") when the bytes are no such export,
// are cut short, go past aLimits, name a folder twice in one folder, or need more memory than
// there is ("not enough memory to read it"). The root folder's name must be an absolute path
// without "." or ".." and without empty names ("//"); trailing separators are dropped. Time and
// memory grow no faster than the input. aRead may throw std::bad_alloc, which ends reading as
// lack of memory does; other exceptions pass through.
std::optional<TImportedScan> ReadNcduExport(const TReadBytes& aRead, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits = {});

// What a reader of aScan's totals and times should be told, one sentence each: a total that
// reached the largest value that can be counted and stopped there, times taken as unknown.
std::vector<std::string> ImportedScanNotes(const TImportedScan& aScan);
