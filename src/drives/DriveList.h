// SPDX-License-Identifier: GPL-3.0-or-later
// The drives as the program shows them: the platform's records with the kind put in words.
#pragma once

#include "platform/Drives.h"

#include <string>
#include <vector>

// The kind in words, untranslated (the translation key): "removable media", "fixed disk",
// "network share", "RAM disk"; "" for dkUnknown.
const char* DriveKindText(TDriveKind aKind);

// aDrive with Details set to its kind in words, translated.
TDriveInfo WithDetails(TDriveInfo aDrive);

// Every drive (platform/Drives.h ListDrives) with Details set; a failure is logged once.
std::vector<TDriveInfo> GetDrives();
// The drive that holds aPath with Details set; an empty record if none can be described.
TDriveInfo GetDriveInfo(const std::string& aPath);
