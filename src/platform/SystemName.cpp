// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemName.h"

std::string FormatOsDescription(const TOsVersion& aVersion)
{
    std::string out = aVersion.Name;
    if (aVersion.ServicePack > 0)
        out += " Service Pack " + std::to_string(aVersion.ServicePack);
    // Example: Major 6, Minor 1, Build 0 on a 64-bit system gives "(Version 6.1, Build 0, 64-bit
    // Edition)" after the name.
    out += " (Version " + std::to_string(aVersion.Major) + "." + std::to_string(aVersion.Minor) + ", Build " +
        std::to_string(aVersion.Build) + ", " + (aVersion.Is64Bit ? "64-bit Edition" : "32-bit Edition") + ")";
    return out;
}
