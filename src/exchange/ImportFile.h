// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an export of ncdu, gdu or quarvel-scan from a file or standard input, plain or
// compressed. Linux only (the Windows build leaves it out).
#pragma once

#include "exchange/NcduReader.h"

#include <cstdint>
#include <optional>
#include <string>

// Reads the export in aPath ("-": standard input) as ReadNcduExport does. A gzip or zstd
// compressed file (told by its first bytes) is read through "gzip -dc" or "zstd -dc": gzip is
// always there on Debian, zstd comes with its package; when it is missing, aError says so.
// Returns nothing with aError ("FILE: what") when the file cannot be read or is no export.
std::optional<TImportedScan> ImportScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits = {});
