// SPDX-License-Identifier: GPL-3.0-or-later
// The running system's name and version, and the computer's name.
#pragma once

#include <string>

struct TOsVersion {
    std::string Name; // e.g. "Debian GNU/Linux 12 (bookworm)"; on Windows "Windows 10"
    int Major = 0;    // Linux: the kernel release's numbers, e.g. 6.1.0
    int Minor = 0;
    int Build = 0;
    int ServicePack = 0; // Windows only; 0 = none
    bool Is64Bit = false;
};

TOsVersion GetOsVersion();
// "Name (Version 6.1, Build 0, 64-bit Edition)", or with " Service Pack N" after the name.
std::string FormatOsDescription(const TOsVersion& aVersion);
// The computer's name as the system reports it; empty if it cannot be read.
std::string GetComputerName();
