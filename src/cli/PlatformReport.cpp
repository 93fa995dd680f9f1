// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform layer sees on this machine: the drives, and the system information with the
// known folders.
#include "PlatformReport.h"

#include "engine/drives/DriveList.h"
#include "engine/drives/SmBiosInfo.h"
#include "engine/folders/KnownFolders.h"
#include "engine/scan/FormatSize.h"
#include "platform/SystemName.h"

#include <string>
#include <unistd.h>

namespace {

// Gives the word for each drive kind. dkUnknown and any value outside the enum both print
// "unknown".
const char* KindName(TDriveKind aKind)
{
    switch (aKind) {
    case TDriveKind::dkRemovable: return "removable";
    case TDriveKind::dkFixed: return "fixed";
    case TDriveKind::dkNetwork: return "network";
    case TDriveKind::dkRamDisk: return "ram";
    case TDriveKind::dkUnknown: break;
    }
    return "unknown";
}

// Prints the key padded to 18 columns, followed by the value. An empty value prints nothing, so a
// missing detail leaves no blank line.
void Line(std::FILE* aOut, const char* aKey, const std::string& aValue)
{
    if (!aValue.empty())
        std::fprintf(aOut, "  %-18s %s\n", aKey, aValue.c_str());
}

} // namespace

int PrintDrives(std::FILE* aOut)
{
    const std::vector<TDriveInfo> drives = GetDrives();
    std::fprintf(aOut, "%zu drive(s)\n", drives.size());
    for (const TDriveInfo& d : drives) {
        std::fprintf(aOut, "%s\n", d.Caption.c_str());
        Line(aOut, "path", d.Path);
        Line(aOut, "kind", std::string(KindName(d.Kind)) + " (" + d.Details + ")");
        // Each size is shown twice: formatted for reading, and as the exact byte count.
        Line(aOut, "total", FormatSize(d.TotalSpace) + " (" + std::to_string(d.TotalSpace) + " bytes)");
        Line(aOut, "used", FormatSize(DriveUsedSpace(d)) + " (" + std::to_string(DriveUsedSpace(d)) + " bytes)");
        Line(aOut, "free", FormatSize(d.FreeSpace) + " (" + std::to_string(d.FreeSpace) + " bytes)");
        // Reserved space gets a line only when it is positive.
        if (DriveReservedSpace(d) > 0)
            Line(aOut, "reserved",
                 FormatSize(DriveReservedSpace(d)) + " (" + std::to_string(DriveReservedSpace(d)) + " bytes)");
    }
    return 0;
}

int PrintSysInfo(std::FILE* aOut)
{
    std::fprintf(aOut, "System\n");
    Line(aOut, "computer", GetComputerName());
    Line(aOut, "os", FormatOsDescription(GetOsVersion()));
    // Only tests whether the raw DMI table file is readable. This choice affects just the wording
    // of the source line and is made apart from ReadSystemInfo.
    const bool rawTable = ::access("/sys/firmware/dmi/tables/DMI", R_OK) == 0;
    const TSmBiosInfo info = ReadSystemInfo();
    // Reports "none" whenever the information is invalid, whatever the file check found.
    Line(aOut, "source", !info.Valid ? "none" : rawTable ? "firmware table" : "system descriptions");
    Line(aOut, "valid", info.Valid ? "yes" : "no");
    Line(aOut, "laptop", info.IsLaptop ? "yes" : "no");
    for (const auto& [key, value] : info.SysInfos)
        Line(aOut, key.c_str(), value);
    for (const TBiosInfo& b : info.Bios)
        Line(aOut, "bios", b.Vendor + " " + b.Version);
    for (const TCPU& c : info.Processors.CPUs)
        Line(aOut, "processor", c.Manufacturer + " " + c.Model + " @ " + std::to_string(c.Speed) + " MHz");
    // Zero means unknown, so the line is skipped; memory slots are handled the same way below.
    if (info.Processors.MaxSupportedCPU != 0)
        Line(aOut, "max speed", std::to_string(info.Processors.MaxSupportedCPU) + " MHz");
    Line(aOut, "memory", std::to_string(info.Memory.TotalMem) + " MB");
    if (info.Memory.NumSlots != 0)
        Line(aOut, "slots",
             std::to_string(info.Memory.NumSlots) + " (max " + std::to_string(info.Memory.MaxMem) + " MB)");
    for (const TMemBankInfo& m : info.MemoryBanks)
        Line(aOut, "bank",
             std::to_string(m.BankNo) + ": " + std::to_string(m.BankSize) + " MB " + m.Locator + " " + m.Vendor);
    for (const TChassisInfo& c : info.Chassis)
        Line(aOut, "chassis", std::to_string(c.ChassisType) + " " + c.Manufacturer);

    // The known folders are listed whether or not the system information was valid.
    std::fprintf(aOut, "Known folders%s\n", IsUserAdmin() ? " (administrator)" : "");
    for (const TKnownFolderInfo& f : GetRedirectableFolders())
        Line(aOut, f.DisplayName.c_str(), f.CurrentPath);
    // The exit status reflects only the system information: it is 1 when that was invalid, even
    // though everything else was printed.
    return info.Valid ? 0 : 1;
}
