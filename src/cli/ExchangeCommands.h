// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan's exchange with other disk tools: --export (and --import).
#pragma once

#include <string>

// Writes the export of the folder aPath to aFile ('-': standard output); notes on stderr unless
// aQuiet. Returns the exit status: 0, or 1 when aPath cannot be read or aFile cannot be written.
int ExportCommand(const std::string& aPath, const std::string& aFile, bool aQuiet);
