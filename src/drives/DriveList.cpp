// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/DriveList.h"

#include "common/AppLog.h"
#include "common/TranslationSupport.h"

const char* DriveKindText(TDriveKind aKind)
{
    switch (aKind) {
    case TDriveKind::dkRemovable: return "removable media";
    case TDriveKind::dkFixed: return "fixed disk";
    case TDriveKind::dkNetwork: return "network share";
    case TDriveKind::dkRamDisk: return "RAM disk";
    case TDriveKind::dkUnknown: break;
    }
    // dkUnknown and any value not listed fall through to the empty string, which WithDetails reads
    // as "no details".
    return "";
}

TDriveInfo WithDetails(TDriveInfo aDrive)
{
    const char* text = DriveKindText(aDrive.Kind);
    // An empty kind text never reaches Translate, so an unknown kind leaves Details empty.
    aDrive.Details = *text == '\0' ? std::string() : Translate(text);
    return aDrive;
}

std::vector<TDriveInfo> GetDrives()
{
    std::string error;
    std::vector<TDriveInfo> drives = ListDrives(error);
    // A listing error is logged, but whatever drives ListDrives returned still get their details.
    if (!error.empty())
        LogFailure("Unable to list the drives: " + error);
    for (TDriveInfo& d : drives)
        d = WithDetails(std::move(d));
    return drives;
}

TDriveInfo GetDriveInfo(const std::string& aPath)
{
    TDriveInfo drive = FindDrive(aPath);
    // An empty Path marks a record FindDrive could not fill; it comes back unchanged, without
    // details.
    return drive.Path.empty() ? drive : WithDetails(std::move(drive));
}
