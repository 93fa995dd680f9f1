// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: what can be scanned, and the drive that holds a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TDriveKind : std::uint8_t { dkUnknown, dkRemovable, dkFixed, dkNetwork, dkRamDisk };

// One listed drive. The picture is not part of the record: the UI asks GetPathIcon for Path.
struct TDriveInfo {
    std::string Caption;      // "label (mount point)"; starts with a blank when there is no label
    std::string Details;      // translated kind: "removable media", "fixed disk", "network share", "RAM disk"
    std::string Path;         // the mount point
    std::int64_t TotalSpace = 0;
    std::int64_t FreeSpace = 0;  // available to the user
    TDriveKind Kind = TDriveKind::dkUnknown;

    void Empty() { *this = TDriveInfo(); }
};

using PDriveInfo = TDriveInfo*;

// Every drive a user would call a drive, in mount-point order; empty entries are left out.
std::vector<TDriveInfo> GetDrives();
// The drive that holds aPath; an empty record if none can be described.
TDriveInfo GetDriveInfo(const std::string& aPath);
