// SPDX-License-Identifier: GPL-3.0-or-later
// The two Linux sources of the system information. aRoot is prefixed to every file read ("" for
// the running system) so that tests can hand in a prepared tree.
#pragma once

#include "drives/SmBiosInfo.h"

#include <string>

// Source 1: the raw structure table in /sys/firmware/dmi/tables/DMI. Sets Valid on success.
void ReadSmBiosFromFirmware(TSmBiosInfo& aInfo, const std::string& aRoot = {});

// Source 2: /sys/class/dmi/id/* (whatever is readable), /proc/cpuinfo and /proc/meminfo. Sets
// Valid when it found at least the processor or the memory.
void ReadSmBiosFromSysfs(TSmBiosInfo& aInfo, const std::string& aRoot = {});
