// SPDX-License-Identifier: GPL-3.0-or-later
// The two sources of the system information, decoded from the platform's raw facts
// (platform/SystemFacts.h). aRoot is handed to the platform ("" for the running system).
#pragma once

#include "engine/drives/SmBiosInfo.h"

#include <string>

// Source 1: the firmware's raw structure table. Sets Valid on success.
void ReadSmBiosFromFirmware(TSmBiosInfo& aInfo, const std::string& aRoot = {});

// Source 2: the system's own descriptions (DMI files, processors, memory). Sets Valid when it found
// at least the processor or the memory.
void ReadSmBiosFromSysfs(TSmBiosInfo& aInfo, const std::string& aRoot = {});
