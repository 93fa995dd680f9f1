// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/SystemInfo.h"

#include "engine/core/AppLog.h"
#include "platform/StringUtil.h"
#include "platform/SystemFacts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The whitespace that is trimmed from each cpuinfo line and from its key and value.
constexpr std::string_view kSpaces = " \t\r\n";

// One DMI value as the decoder would give the same firmware string.
std::string DmiValue(const TSystemFacts& aFacts, const char* aName) { return SmBiosText(aFacts.Dmi(aName)); }

// strtod reads a leading decimal number. The result is 0 when nothing was read, or when the value
// is not finite, not positive or above 1e6; otherwise it is rounded to the nearest MHz. Example:
// "2893.5" gives 2894, and "n/a" gives 0.
std::int32_t ToMhz(const std::string& aText)
{
    char* end = nullptr;
    const double v = std::strtod(aText.c_str(), &end);
    if (end == aText.c_str() || !std::isfinite(v) || v <= 0 || v > 1e6)
        return 0;
    return static_cast<std::int32_t>(std::lround(v));
}

// Processors from /proc/cpuinfo: one entry per physical package (as the firmware table lists
// sockets), or one entry when the file does not tell packages apart.
bool ReadCpuInfo(TSmBiosInfo& aInfo, const TSystemFacts& aFacts)
{
    const std::string& text = aFacts.CpuInfo;
    struct TBlock {
        std::string Vendor, Model, PhysicalId;
        std::int32_t Mhz = 0;
    };
    // The vector starts with one block so that the first lines have somewhere to go. A blank line
    // opens a new block only once the current one has a vendor or a model, so a run of blank lines
    // adds no empty blocks.
    std::vector<TBlock> blocks(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (Trim(line, kSpaces).empty()) {
            if (!blocks.back().Model.empty() || !blocks.back().Vendor.empty())
                blocks.emplace_back();
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = std::string(Trim(std::string_view(line).substr(0, colon), kSpaces));
        const std::string value = std::string(Trim(std::string_view(line).substr(colon + 1), kSpaces));
        TBlock& b = blocks.back();
        // Keys used on different architectures fill the same fields. If a block repeats a key, the
        // later value wins.
        if (key == "vendor_id" || key == "CPU implementer")
            b.Vendor = value;
        else if (key == "model name" || key == "Processor" || key == "cpu model")
            b.Model = value;
        else if (key == "physical id")
            b.PhysicalId = value;
        else if (key == "cpu MHz")
            b.Mhz = ToMhz(value);
    }
    // Blocks that share a physical id collapse into the first of them. Blocks without a "physical
    // id" line all have the empty id, so only the first of those is kept. Example: 8 logical
    // processors with ids 0 and 1 give 2 entries.
    std::set<std::string> seen;
    for (const TBlock& b : blocks) {
        if (b.Model.empty() && b.Vendor.empty())
            continue;
        if (!seen.insert(b.PhysicalId).second)
            continue;
        TCPU cpu;
        cpu.Manufacturer = SmBiosText(b.Vendor);
        cpu.Model = SmBiosText(b.Model);
        cpu.Speed = b.Mhz;
        aInfo.Processors.CPUs.push_back(std::move(cpu));
    }
    // The value is in kHz and is divided down to MHz: "3600000" gives 3600. Values outside
    // 1..999999999 are ignored, and then the first processor's speed is used instead.
    if (!aFacts.CpuMaxFreqKhz.empty())
        if (const long long khz = std::strtoll(aFacts.CpuMaxFreqKhz.c_str(), nullptr, 10);
            khz > 0 && khz < 1000000000LL)
            aInfo.Processors.MaxSupportedCPU = static_cast<std::int32_t>(khz / 1000);
    if (aInfo.Processors.MaxSupportedCPU == 0 && !aInfo.Processors.CPUs.empty())
        aInfo.Processors.MaxSupportedCPU = aInfo.Processors.CPUs.front().Speed;
    // The result is true only when at least one processor entry was added.
    return !aInfo.Processors.CPUs.empty();
}

bool ReadMemInfo(TSmBiosInfo& aInfo, const TSystemFacts& aFacts)
{
    std::istringstream in(aFacts.MemInfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        // strtod starts just past the 9 characters of "MemTotal:" and skips the spaces before the
        // number. The kB value becomes MiB, rounded and capped at 4294967295. Example: 16318440 kB
        // gives 15936. Only the first MemTotal line counts; if its value is bad, the result is
        // false and no later line is tried.
        const double kb = std::strtod(line.c_str() + 9, nullptr);
        if (!std::isfinite(kb) || kb <= 0)
            return false;
        aInfo.Memory.TotalMem = static_cast<std::uint32_t>(std::min(std::nearbyint(kb / 1024.0), 4294967295.0));
        return true;
    }
    return false;
}

} // namespace

void ReadSmBiosFromFirmware(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    // aInfo is cleared before anything else, so each early return leaves it as Clear made it and
    // Valid is only set after a full decode.
    aInfo.Clear();
    std::string bytes;
    // A true result from ReadFirmwareTable, or an empty table, ends the attempt here.
    if (ReadFirmwareTable(bytes, aRoot) || bytes.empty())
        return; // usual without root rights: the descriptions are the fallback
    try {
        ParseSmBiosTable(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), aInfo);
        aInfo.IsLaptop = std::any_of(aInfo.Chassis.begin(), aInfo.Chassis.end(),
                                     [](const TChassisInfo& c) { return IsPortableChassis(c.ChassisType); });
        aInfo.Valid = true;
    } catch (const std::exception& e) {
        // A decode that throws partway through is cleared again, so half-filled results are never
        // returned with Valid set.
        aInfo.Clear();
        LogFailure(std::string("Unable to decode the firmware's system table: ") + e.what());
    }
}

void ReadSmBiosFromSysfs(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    // Each step below fills its own part of aInfo. A throw from any of them clears everything that
    // was gathered before it.
    aInfo.Clear();
    try {
        const TSystemFacts facts = ReadSystemFacts(aRoot);
        const std::string uuid = DmiValue(facts, "product_uuid"); // readable by root only
        if (!uuid.empty()) {
            std::string hex;
            // Hyphens are dropped and letters are upper-cased: "ab-cd" becomes "ABCD".
            for (const char c : uuid)
                if (c != '-')
                    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            SetSysInfo(aInfo, "uuid", hex);
        }
        SetSystemIdentity(aInfo, DmiValue(facts, "sys_vendor"), DmiValue(facts, "product_name"),
                          DmiValue(facts, "product_version"), DmiValue(facts, "product_serial"));
        static constexpr std::pair<const char*, const char*> kBoard[] = {{"board_vendor", "basemanufacturer"},
                                                                         {"board_name", "baseproduct"},
                                                                         {"board_version", "baseversion"},
                                                                         {"board_serial", "baseserial"}};
        // Each DMI file maps to a key, and a board value is set only when its file gave text.
        for (const auto& [file, key] : kBoard)
            if (const std::string v = DmiValue(facts, file); !v.empty())
                SetSysInfo(aInfo, key, v);

        const std::string biosVendor = DmiValue(facts, "bios_vendor");
        const std::string biosVersion = DmiValue(facts, "bios_version");
        // A single BIOS entry is added, and only when a vendor or a version is known.
        if (!biosVendor.empty() || !biosVersion.empty()) {
            TBiosInfo bios;
            bios.Vendor = biosVendor;
            bios.Version = biosVersion;
            aInfo.Bios.push_back(std::move(bios));
        }
        const std::string chassisType = DmiValue(facts, "chassis_type");
        if (!chassisType.empty()) {
            TChassisInfo c;
            // The chassis type is numeric. Text that does not parse, or a value outside 1..255,
            // becomes 0.
            const long t = std::strtol(chassisType.c_str(), nullptr, 10);
            c.ChassisType = static_cast<std::uint8_t>(t > 0 && t < 256 ? t : 0);
            c.Manufacturer = DmiValue(facts, "chassis_vendor");
            c.Version = DmiValue(facts, "chassis_version");
            c.Serial = DmiValue(facts, "chassis_serial");
            c.AssetTag = DmiValue(facts, "chassis_asset_tag");
            aInfo.IsLaptop = IsPortableChassis(c.ChassisType);
            aInfo.Chassis.push_back(std::move(c));
        }
        // Both readers run whatever the DMI files gave. Valid needs only one of them to succeed.
        const bool cpu = ReadCpuInfo(aInfo, facts);
        const bool mem = ReadMemInfo(aInfo, facts);
        aInfo.Valid = cpu || mem;
    } catch (const std::exception& e) {
        aInfo.Clear();
        LogFailure(std::string("Unable to read the system's descriptions: ") + e.what());
    }
}

// The firmware table is tried first. The descriptions are read only when it did not give Valid
// data, and that reader clears info again first.
TSmBiosInfo ReadSystemInfo()
{
    TSmBiosInfo info;
    ReadSmBiosFromFirmware(info);
    if (!info.Valid)
        ReadSmBiosFromSysfs(info);
    return info;
}
