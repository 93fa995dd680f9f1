// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan's questions about the files of a finished scan: --find, --types and --ages.
#pragma once

#include "ScanOptions.h"
#include "engine/scan/Scanner.h"

// Answers the question the options ask about aScanner's files on stdout; the exit status.
int RunFileQuery(const TScanner& aScanner, const TOptions& aOptions);
