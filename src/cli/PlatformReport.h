// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform layer sees on this machine, printed by quarvel-scan --drives / --sysinfo.
#pragma once

#include <cstdio>

int PrintDrives(std::FILE* aOut);
int PrintSysInfo(std::FILE* aOut);
