// SPDX-License-Identifier: GPL-3.0-or-later
// The vocabulary that the screens share: scan targets and screen steps.
#pragma once

#include "platform/Drives.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TScanner;

enum class TScanItemStatus : std::uint8_t {
    isReadyForScan = 0,
    isScanInProgress = 1,
    isScanDone = 2,
};

// One entry of the drives list. A copy carries its own drive record and shares the scanner.
struct TScanItemInfo {
    std::string Path;                    // identity of the entry, compared exactly
    std::optional<TDriveInfo> DriveInfo; // empty for an added folder
    TScanItemStatus Status = TScanItemStatus::isReadyForScan;
    std::shared_ptr<TScanner> Scanner; // the latest scan; null until the first one
    std::string SavedFrom;             // the file a saved scan was opened from; empty for a scan made here
    std::string SavedOn;               // the machine a saved scan was made on; empty when it does not say
    bool RulesUnknown = false;         // a saved scan whose file does not say which scan rules it was made with
};

enum class TCurrentStep : std::uint8_t {
    csNone = 0,
    csWelcome = 1,
    csDrives = 2,
    csResults = 3,
    csDefaultFolders = 4,
};
