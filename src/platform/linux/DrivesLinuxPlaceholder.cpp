// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the Linux drives, shell and system-information backend lands.
#include "drives/SmBiosInfo.h"
#include "platform/Drives.h"
#include "platform/Shell.h"

std::vector<TDriveInfo> GetDrives() { return {}; }
TDriveInfo GetDriveInfo(const std::string&) { return {}; }
void OpenInExplorer(const std::string&) {}
void ShowProperties(const std::string&) {}
void OpenFile(const std::string&) {}
void ParseSmBiosTable(std::span<const std::uint8_t>, TSmBiosInfo& aInfo) { aInfo.Clear(); }
TSmBiosInfo ReadSystemInfo() { return {}; }
