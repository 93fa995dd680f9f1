// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the real walk lands: finishes at once with an empty map.
#include "scan/Scanner.h"

std::shared_ptr<TScanner> TScanner::Create() { return std::shared_ptr<TScanner>(new TScanner()); }
TScanner::~TScanner() = default;

void TScanner::Scan(const std::string&, std::int64_t aFileSizeLimit)
{
    FFileSizeLimit = aFileSizeLimit;
    if (!FStopped.load())
        FScanDone.store(true, std::memory_order_release);
}

void TScanner::Stop() { FStopped.store(true); }
