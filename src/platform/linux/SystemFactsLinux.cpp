// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemFacts.h"

namespace {

// The /sys/class/dmi/id files the engine uses.
constexpr const char* kDmiFiles[] = {
    "product_uuid",   "sys_vendor",      "product_name",   "product_version",   "product_serial", "board_vendor",
    "board_name",     "board_version",   "board_serial",   "bios_vendor",       "bios_version",   "chassis_type",
    "chassis_vendor", "chassis_version", "chassis_serial", "chassis_asset_tag",
};

// Gives the contents of aPath, at most aLimit bytes, or an empty string when ReadSmallFile reports
// an error. A missing or unreadable file therefore looks the same as an empty one to the caller.
std::string ReadOrEmpty(const std::string& aPath, std::size_t aLimit)
{
    std::string text;
    // A truthy result from ReadSmallFile marks a failure, so any partly read text is dropped.
    if (ReadSmallFile(aPath, text, aLimit))
        text.clear();
    return text;
}

} // namespace

TFileError ReadFirmwareTable(std::string& aBytes, const std::string& aRoot)
{
    return ReadSmallFile(aRoot + "/sys/firmware/dmi/tables/DMI", aBytes, 1U << 24);
}

TSystemFacts ReadSystemFacts(const std::string& aRoot)
{
    TSystemFacts facts;
    for (const char* name : kDmiFiles) {
        std::string value;
        // Only files that read without error are recorded. An unreadable file is left out of DmiId
        // rather than stored with an empty value.
        if (!ReadSmallFile(aRoot + "/sys/class/dmi/id/" + name, value, 4096))
            facts.DmiId.emplace_back(name, std::move(value));
    }
    facts.CpuInfo = ReadOrEmpty(aRoot + "/proc/cpuinfo", 1U << 24);
    facts.MemInfo = ReadOrEmpty(aRoot + "/proc/meminfo", 1U << 20);
    facts.CpuMaxFreqKhz = ReadOrEmpty(aRoot + "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64);
    return facts;
}
