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

// The space in use as df counts it: the blocks less the free blocks (the administrator's reserve
// is neither used nor free); total less free where the platform gives no such figure. Never
// below 0.
std::int64_t DriveUsedSpace(const TDriveInfo& aDrive);
// The blocks that are neither in use nor available to users (the reserve of a Linux file system
// for its administrator); 0 where there is none.
std::int64_t DriveReservedSpace(const TDriveInfo& aDrive);
// Whether the reserve is big enough to mention (above 1% of the drive).
bool DriveReserveWorthSaying(const TDriveInfo& aDrive);

// Every drive (platform/Drives.h ListDrives) with Details set; a failure is logged once.
std::vector<TDriveInfo> GetDrives();
// The drive that holds aPath with Details set; an empty record if none can be described.
TDriveInfo GetDriveInfo(const std::string& aPath);
