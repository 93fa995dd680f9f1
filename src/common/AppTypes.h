// SPDX-License-Identifier: GPL-3.0-or-later
// The vocabulary that the screens share: scan targets, screen steps, screen interfaces.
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
    std::int32_t ProgressIndex = 0;     // 0..125
    std::int32_t ProgressDirection = 1; // +1 or -1
    std::shared_ptr<TScanner> Scanner;  // the latest scan; null until the first one
};

enum class TCurrentStep : std::uint8_t {
    csNone = 0,
    csWelcome = 1,
    csDrives = 2,
    csResults = 3,
    csDefaultFolders = 4,
};

struct TMinSize {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// Implemented by every screen: set again, in the current language, every text set from code.
class ITranslation {
public:
    virtual void UpdateTranslation() = 0;

protected:
    ~ITranslation() = default;
};

// Implemented by every screen: the smallest size at which its layout works.
class IMinSize {
public:
    virtual TMinSize GetMinSize() const = 0;

protected:
    ~IMinSize() = default;
};

// The main window's design client size, which every screen reports as its minimum.
inline constexpr TMinSize kScreenMinSize{790, 520};
