// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/DriveList.h"

#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"

#include <algorithm>

// Returns string literals that live for the whole program. dkUnknown falls out of the switch to
// "".
const char* DriveKindText(TDriveKind aKind)
{
    switch (aKind) {
    case TDriveKind::dkRemovable: return "removable media";
    case TDriveKind::dkFixed: return "fixed disk";
    case TDriveKind::dkNetwork: return "network share";
    case TDriveKind::dkRamDisk: return "RAM disk";
    case TDriveKind::dkUnknown: break;
    }
    return "";
}

TDriveInfo WithDetails(TDriveInfo aDrive)
{
    const char* text = DriveKindText(aDrive.Kind);
    // The empty text is not passed to Translate, so an unknown kind gets empty Details.
    aDrive.Details = *text == '\0' ? std::string() : Translate(text);
    return aDrive;
}

std::int64_t DriveUsedSpace(const TDriveInfo& aDrive)
{
    // A positive UsedSpace from the platform is used as it is. Otherwise total less free: 500
    // total and 120 free give 380.
    const std::int64_t used = aDrive.UsedSpace > 0 ? aDrive.UsedSpace : aDrive.TotalSpace - aDrive.FreeSpace;
    return std::max<std::int64_t>(0, used);
}

std::int64_t DriveReservedSpace(const TDriveInfo& aDrive)
{
    // No reserve can be worked out without a used figure, or with a negative free figure.
    if (aDrive.UsedSpace <= 0 || aDrive.FreeSpace < 0)
        return 0;
    return std::max<std::int64_t>(0, aDrive.TotalSpace - aDrive.UsedSpace - aDrive.FreeSpace);
}

bool DriveReserveWorthSaying(const TDriveInfo& aDrive)
{
    // "Above 1%" uses integer division. On a 1000-byte drive the reserve must be at least 11
    // bytes; on a drive under 100 bytes, 1 byte is enough.
    return aDrive.TotalSpace > 0 && DriveReservedSpace(aDrive) > aDrive.TotalSpace / 100;
}

std::vector<TDriveInfo> GetDrives()
{
    std::string error;
    std::vector<TDriveInfo> drives = ListDrives(error);
    // The drives that were listed are still returned after a failure.
    if (!error.empty())
        LogFailure("Unable to list the drives: " + error);
    for (TDriveInfo& d : drives)
        d = WithDetails(std::move(d));
    return drives;
}

TDriveInfo GetDriveInfo(const std::string& aPath)
{
    TDriveInfo drive = FindDrive(aPath);
    // An empty Path marks the empty record, which is returned without Details.
    return drive.Path.empty() ? drive : WithDetails(std::move(drive));
}
