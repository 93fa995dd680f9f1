// SPDX-License-Identifier: GPL-3.0-or-later
// A scan of a test tree, for its record of every file (what exports are written from).
#pragma once

#include "engine/scan/Scanner.h"

#include <memory>
#include <string>

namespace testsupport {

// The record of every file of a finished scan of aPath; null when the scan cannot finish.
inline std::shared_ptr<const TFileIndex> IndexOfScan(const std::string& aPath)
{
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, 0, 0);
    return scanner->Wait() ? scanner->Files() : nullptr;
}

} // namespace testsupport
