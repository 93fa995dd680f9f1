// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan's exchange with other disk tools: --export (and --import).
#pragma once

#include "engine/scan/ScanRules.h"

#include <cstdint>
#include <optional>
#include <string>

// Writes the export of the folder aPath to aFile ('-': standard output); notes on stderr unless
// aQuiet. aPath and aFile are checked before the scan starts. At most aMemoryLimit bytes of the
// scan's record of every file stay in memory (default: ExportSpillRule's); when no scratch file
// can take the rest, that is told even with aQuiet. aRules: what the scan leaves out (marked
// excluded in the export). Returns the exit status: 0, or 1 when aPath cannot be read or aFile
// cannot be written.
int ExportCommand(const std::string& aPath, const std::string& aFile, std::optional<std::uint64_t> aMemoryLimit,
                  bool aQuiet, const TScanRules& aRules = {});
