// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the platform report lands.
#include "cli/PlatformReport.h"

int PrintDrives(std::FILE*) { return 0; }
int PrintSysInfo(std::FILE*) { return 0; }
