// SPDX-License-Identifier: GPL-3.0-or-later
// The raw facts behind the system information, as the system gives them; the engine decodes them
// (drives/SystemInfo.h). On Linux aRoot is prefixed to every file read ("" for the running system)
// so that tests can hand in a prepared tree; the Windows backend reads the registry and WMI and
// hands up the same shapes, and ignores aRoot. Backends: linux/, windows/.
#pragma once

#include "platform/FileUtil.h"

#include <string>
#include <utility>
#include <vector>

// The firmware's raw SMBIOS structure table (Linux: /sys/firmware/dmi/tables/DMI).
TFileError ReadFirmwareTable(std::string& aBytes, const std::string& aRoot = {});

// The system's own descriptions (Linux: /sys/class/dmi/id/*, /proc/cpuinfo, /proc/meminfo and the
// first processor's highest frequency). A file that cannot be read is left empty.
struct TSystemFacts {
    std::vector<std::pair<std::string, std::string>> DmiId; // readable /sys/class/dmi/id files: name, raw content
    std::string CpuInfo;
    std::string MemInfo;
    std::string CpuMaxFreqKhz;

    // The raw content of DMI file aName; "" if it was not read.
    std::string Dmi(const std::string& aName) const;
};
TSystemFacts ReadSystemFacts(const std::string& aRoot = {});
