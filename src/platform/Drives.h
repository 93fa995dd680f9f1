// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: what can be scanned, and the drive that holds a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TDriveKind : std::uint8_t { dkUnknown, dkRemovable, dkFixed, dkNetwork, dkRamDisk };

// One listed drive. The picture is not part of the record: the UI asks GetPathIcon for Path.
struct TDriveInfo {
    std::string Caption; // "label (mount point)"; "(mount point)" when there is no label
    std::string Details; // the kind in words, translated; filled by the engine (drives/DriveList.h)
    std::string Path;    // the mount point
    std::int64_t TotalSpace = 0;
    std::int64_t FreeSpace = 0; // available to the user
    TDriveKind Kind = TDriveKind::dkUnknown;
    std::int64_t UsedSpace = 0;  // in use (blocks reserved for the system not counted); 0: unknown
    std::int64_t UsedInodes = 0; // files and folders in use where the file system counts them; 0: unknown
};

// Every drive a user would call a drive, in mount-point order; empty entries are left out.
// Details stays empty here. An error (the mount table cannot be read) gives no drives and its
// reason in aError.
std::vector<TDriveInfo> ListDrives(std::string& aError);
// The drive that holds aPath (Details empty); an empty record if none can be described.
TDriveInfo FindDrive(const std::string& aPath);
