// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an export of ncdu, gdu or quarvel-scan from a file or standard input, plain or
// compressed. Linux only (the Windows build leaves it out).
#pragma once

#include "engine/exchange/NcduReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Reads the export in aPath ("-": standard input) as ReadNcduExport does. A gzip or zstd
// compressed file (told by its first bytes) is unpacked on the way, as "gzip -dc" or "zstd -dc"
// unpacks it (one or more members or frames), a piece at a time, so that the limits of aLimits
// hold whatever it unpacks to. Data that is damaged (a failed checksum, bytes that are no such
// data) or cut short is an error ("the file is damaged (...)"), never a scan.
// Returns nothing with aError ("FILE: what") when the file cannot be read or is no export. A FIFO,
// a pipe or a terminal may be slow to give bytes, or give none: every wait looks at
// aLimits.Stop at least every 100 ms, opening included. Without aLimits.MaxMemory, the reading may
// take half the memory the system has free (1 GiB when it cannot tell); an export that needs more
// is refused ("too large to read here: ..."), before the memory runs out. Never throws: lack of
// memory is an error ("not enough memory to read it").
std::optional<TImportedScan> ImportScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits = {}) noexcept;

// A saved scan opened as the program shows scans: a finished scanner of the export's folders.
struct TOpenedScan {
    std::shared_ptr<TScanner> Scanner; // keyed below the export's root; StartedAt: when it was made
    std::string Host;                  // the machine it was made on; empty when the file does not say
    std::string ProgName;              // the program that wrote it; empty when the file does not say
    // The scan rules it was made with, which the scanner applies (TScanner::Rules); nothing when
    // the file does not say (TImportedScan::Rules): they are unknown, and the scanner has none.
    std::optional<TScanRules> Rules;
};

// Reads aPath as ImportScanFile does. The scan's moment is the export's timestamp, or the file's
// modification time when the export gives none (0, unknown, when that is no known time either).
// Its counts (TScanner::Progress) are those of every screen (engine/scan/TreeCounts.h): files
// are the regular files the export lists that its rules did not leave out, folders those below
// its root. Never throws, as ImportScanFile.
std::optional<TOpenedScan> OpenScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                        const TImportLimits& aLimits = {}) noexcept;
