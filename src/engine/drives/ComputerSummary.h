// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the computer summary above the drives list: title (computer name, make and model)
// and summary (operating system, processor, memory), built from the system information record.
#pragma once

#include "engine/drives/SmBiosInfo.h"

#include <string>

// Shortens a board maker's name the way people say it: "ASUSTeK COMPUTER INC." -> "ASUS",
// "Hewlett-Packard" -> "HP", "Dell Inc." -> "Dell". Matching is case-sensitive.
std::string CleanMake(std::string aMake);

// "8192 MB RAM", or "8192 MB RAM expandable to 32768 MB" (translated) when the board takes more;
// empty when the installed memory is unknown (0).
std::string MemoryLine(const TMemInfo& aMemory);

struct TComputerSummary {
    bool Visible = false;   // the record is Valid: show the block
    bool IsLaptop = false;  // show the laptop picture instead of the desktop one
    std::string Title;      // lines separated by '\n'
    std::string Summary;    // lines separated by '\n'
    std::string WidestLine; // the summary line with the most characters (the first of equals);
                            // the block's width is measured on it
};

// aOsDescription is the platform's one-line description of the running system, used unchanged.
TComputerSummary BuildComputerSummary(const TSmBiosInfo& aInfo, const std::string& aComputerName,
                                      const std::string& aOsDescription);
