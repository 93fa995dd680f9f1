// SPDX-License-Identifier: GPL-3.0-or-later
// The two Linux system-information sources on prepared trees.
#include "engine/drives/SystemInfo.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

std::string SysInfo(const TSmBiosInfo& aInfo, const std::string& aKey)
{
    for (const auto& [k, v] : aInfo.SysInfos)
        if (k == aKey)
            return v;
    return "<none>";
}

} // namespace

TEST(SystemInfoLinux, FirmwareTableDecodesAndTestsForLaptop)
{
    TTempFolder tree;
    // Enclosure type 0x8A: notebook with the lock flag set still counts as portable.
    std::string table =
        std::string("\x03\x11\x00\x00\x01\x8A", 6) + std::string(11, '\0') + "Maker" + std::string(2, '\0');
    WriteFile(tree / "sys/firmware/dmi/tables/DMI", table);
    TSmBiosInfo info;
    ReadSmBiosFromFirmware(info, tree.Path());
    EXPECT_TRUE(info.Valid);
    EXPECT_TRUE(info.IsLaptop);
    ASSERT_EQ(info.Chassis.size(), 1U);
    EXPECT_EQ(info.Chassis[0].ChassisType, 0x8A);

    WriteFile(tree / "sys/firmware/dmi/tables/DMI", std::string("\x03\x11\x00\x00\x01\x03", 6) + std::string(13, '\0'));
    // Reading again into the same record replaces the earlier result, so IsLaptop drops to false.
    ReadSmBiosFromFirmware(info, tree.Path());
    EXPECT_TRUE(info.Valid);
    EXPECT_FALSE(info.IsLaptop);
}

TEST(SystemInfoLinux, MissingSourcesLeaveTheRecordInvalid)
{
    TTempFolder tree;
    TSmBiosInfo info;
    // Neither a missing table nor an empty one makes the record valid, and a tree without sysfs
    // descriptions adds no SysInfos either.
    ReadSmBiosFromFirmware(info, tree.Path());
    EXPECT_FALSE(info.Valid);
    WriteFile(tree / "sys/firmware/dmi/tables/DMI", "");
    ReadSmBiosFromFirmware(info, tree.Path());
    EXPECT_FALSE(info.Valid);
    ReadSmBiosFromSysfs(info, tree.Path());
    EXPECT_FALSE(info.Valid);
    EXPECT_TRUE(info.SysInfos.empty());
}

TEST(SystemInfoLinux, SysfsDescriptionsCpuAndMemoryMakeTheSameRecord)
{
    TTempFolder tree;
    WriteFile(tree / "sys/class/dmi/id/sys_vendor", "LENOVO\n");
    WriteFile(tree / "sys/class/dmi/id/product_name", "20XW & co\n");
    WriteFile(tree / "sys/class/dmi/id/product_version", "ThinkPad X1\n");
    WriteFile(tree / "sys/class/dmi/id/product_serial", "To Be Filled By O.E.M.\n");
    WriteFile(tree / "sys/class/dmi/id/board_vendor", "LENOVO\n");
    WriteFile(tree / "sys/class/dmi/id/board_name", "20XWCTO1WW\n");
    WriteFile(tree / "sys/class/dmi/id/bios_vendor", "LENOVO\n");
    WriteFile(tree / "sys/class/dmi/id/bios_version", "N32ET75W (1.51 )\n");
    WriteFile(tree / "sys/class/dmi/id/chassis_type", "10\n");
    WriteFile(tree / "proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\nphysical id\t: 0\ncpu "
              "MHz\t\t: 2803.200\n\n"
              "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\nphysical id\t: 0\ncpu "
              "MHz\t\t: 1200.000\n\n"
              "processor\t: 2\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\nphysical id\t: 1\ncpu "
              "MHz\t\t: 1000.000\n\n");
    WriteFile(tree / "proc/meminfo", "MemTotal:       16233340 kB\nMemFree: 1 kB\n");
    WriteFile(tree / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4700000\n");

    TSmBiosInfo info;
    ReadSmBiosFromSysfs(info, tree.Path());
    // Values lose their trailing newline and "&" is written as "&amp;". The serial with
    // placeholder text is left out, as is uuid, which has no file. Chassis type 10 counts as a
    // laptop.
    EXPECT_TRUE(info.Valid);
    EXPECT_TRUE(info.IsLaptop);
    EXPECT_EQ(SysInfo(info, "manufacturer"), "LENOVO");
    EXPECT_EQ(SysInfo(info, "product"), "20XW &amp; co");
    EXPECT_EQ(SysInfo(info, "version"), "ThinkPad X1");
    EXPECT_EQ(SysInfo(info, "serial"), "<none>");
    EXPECT_EQ(SysInfo(info, "baseproduct"), "20XWCTO1WW");
    EXPECT_EQ(SysInfo(info, "uuid"), "<none>");
    ASSERT_EQ(info.Bios.size(), 1U);
    EXPECT_EQ(info.Bios[0].Version, "N32ET75W (1.51 )");
    // Three processors on physical ids 0 and 1 give two packages. The first package takes its
    // model and speed from its first processor, so 2803.200 MHz gives 2803.
    ASSERT_EQ(info.Processors.CPUs.size(), 2U); // two packages
    EXPECT_EQ(info.Processors.CPUs[0].Model, "Intel(R) Core(TM) i7");
    EXPECT_EQ(info.Processors.CPUs[0].Speed, 2803);
    // cpuinfo_max_freq is in kHz: 4700000 / 1000 = 4700.
    EXPECT_EQ(info.Processors.MaxSupportedCPU, 4700);
    // MemTotal goes from kB to whole MiB: 16233340 / 1024 is about 15852.9 and becomes 15853, so
    // the value is not simply cut off.
    EXPECT_EQ(info.Memory.TotalMem, 15853U);
}

// Runs against the real machine, so only the absence of an exception is checked.
TEST(SystemInfoLinux, ReadSystemInfoNeverThrows) { EXPECT_NO_THROW(ReadSystemInfo()); }
