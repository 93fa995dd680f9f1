// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemInfoLinux.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Reads a whole file of at most aLimit bytes; false if it cannot be opened or read.
bool ReadFileBytes(const std::string& aPath, std::string& aOut, std::size_t aLimit = 1U << 20)
{
    // Cleared first, so a failed open leaves aOut empty. A read error after some data keeps that
    // partial data but returns false.
    aOut.clear();
    const int fd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[8192];
    bool ok = true;
    // The limit is checked only between reads, so one read can carry aOut up to 8191 bytes past
    // aLimit. A longer file is cut off there and still reports true.
    while (aOut.size() < aLimit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        aOut.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// One value of /sys/class/dmi/id, as the decoder would give the same firmware string.
std::string DmiValue(const std::string& aRoot, const char* aName)
{
    std::string raw;
    if (!ReadFileBytes(aRoot + "/sys/class/dmi/id/" + aName, raw, 4096))
        return {};
    return SmBiosText(raw);
}

std::string Trim(const std::string& aText)
{
    const auto b = aText.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = aText.find_last_not_of(" \t\r\n");
    return aText.substr(b, e - b + 1);
}

std::int32_t ToMhz(const std::string& aText)
{
    char* end = nullptr;
    const double v = std::strtod(aText.c_str(), &end);
    // Rejects text with no leading number, NaN or infinity, zero or less, and anything above 1e6.
    // For example "2893.6" gives 2894 and "abc" gives 0.
    if (end == aText.c_str() || !std::isfinite(v) || v <= 0 || v > 1e6)
        return 0;
    return static_cast<std::int32_t>(std::lround(v));
}

// Processors from /proc/cpuinfo: one entry per physical package (as the firmware table lists
// sockets), or one entry when the file does not tell packages apart.
bool ReadCpuInfo(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    std::string text;
    if (!ReadFileBytes(aRoot + "/proc/cpuinfo", text))
        return false;
    struct TBlock {
        std::string Vendor, Model, PhysicalId;
        std::int32_t Mhz = 0;
    };
    // Starts with one empty block. A blank line opens a new block only when the current one holds
    // a model or vendor, so runs of blank lines create no empty blocks.
    std::vector<TBlock> blocks(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (Trim(line).empty()) {
            if (!blocks.back().Model.empty() || !blocks.back().Vendor.empty())
                blocks.emplace_back();
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        TBlock& b = blocks.back();
        // Each field accepts several key spellings; within a block the last matching line wins.
        if (key == "vendor_id" || key == "CPU implementer")
            b.Vendor = value;
        else if (key == "model name" || key == "Processor" || key == "cpu model")
            b.Model = value;
        else if (key == "physical id")
            b.PhysicalId = value;
        else if (key == "cpu MHz")
            b.Mhz = ToMhz(value);
    }
    std::set<std::string> seen;
    for (const TBlock& b : blocks) {
        if (b.Model.empty() && b.Vendor.empty())
            continue;
        // One entry per distinct physical id. Blocks without that key all share "" and collapse
        // into one entry. Eight logical CPUs with "physical id : 0" give one processor; ids 0 and
        // 1 give two.
        if (!seen.insert(b.PhysicalId).second)
            continue;
        TCPU cpu;
        cpu.Manufacturer = SmBiosText(b.Vendor);
        cpu.Model = SmBiosText(b.Model);
        cpu.Speed = b.Mhz;
        aInfo.Processors.CPUs.push_back(std::move(cpu));
    }
    std::string maxKhz;
    if (ReadFileBytes(aRoot + "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", maxKhz, 64))
        if (const long long khz = std::strtoll(maxKhz.c_str(), nullptr, 10); khz > 0 && khz < 1000000000LL)
            aInfo.Processors.MaxSupportedCPU = static_cast<std::int32_t>(khz / 1000);
    // Without the cpufreq file, the first processor's current speed stands in as the maximum.
    if (aInfo.Processors.MaxSupportedCPU == 0 && !aInfo.Processors.CPUs.empty())
        aInfo.Processors.MaxSupportedCPU = aInfo.Processors.CPUs.front().Speed;
    return !aInfo.Processors.CPUs.empty();
}

bool ReadMemInfo(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    std::string text;
    if (!ReadFileBytes(aRoot + "/proc/meminfo", text))
        return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        // Parses right after the 9-character "MemTotal:" prefix; the value is in kB. For example
        // 16303428 kB gives 15921.3, stored as 15921 MiB, and the result is clamped to the uint32
        // maximum.
        const double kb = std::strtod(line.c_str() + 9, nullptr);
        if (!std::isfinite(kb) || kb <= 0)
            return false;
        aInfo.Memory.TotalMem = static_cast<std::uint32_t>(std::min(std::nearbyint(kb / 1024.0), 4294967295.0));
        return true;
    }
    // A file with no MemTotal line counts as a failure.
    return false;
}

} // namespace

void ReadSmBiosFromFirmware(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    // Cleared first, so a failed read leaves no data from an earlier call behind.
    aInfo.Clear();
    try {
        std::string bytes;
        // An empty table counts as no table: Valid stays false and ReadSystemInfo falls back to
        // sysfs.
        if (!ReadFileBytes(aRoot + "/sys/firmware/dmi/tables/DMI", bytes, 1U << 24) || bytes.empty())
            return;
        ParseSmBiosTable(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), aInfo);
        aInfo.IsLaptop = std::any_of(aInfo.Chassis.begin(), aInfo.Chassis.end(),
                                     [](const TChassisInfo& c) { return IsPortableChassis(c.ChassisType); });
        aInfo.Valid = true;
    } catch (...) {
        aInfo.Valid = false;
    }
}

void ReadSmBiosFromSysfs(TSmBiosInfo& aInfo, const std::string& aRoot)
{
    aInfo.Clear();
    try {
        const std::string uuid = DmiValue(aRoot, "product_uuid"); // readable by root only
        if (!uuid.empty()) {
            // Dashes are removed and letters upper-cased, so "ab-cd" becomes "ABCD".
            std::string hex;
            for (const char c : uuid)
                if (c != '-')
                    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            SetSysInfo(aInfo, "uuid", hex);
        }
        SetSystemIdentity(aInfo, DmiValue(aRoot, "sys_vendor"), DmiValue(aRoot, "product_name"),
                          DmiValue(aRoot, "product_version"), DmiValue(aRoot, "product_serial"));
        static constexpr std::pair<const char*, const char*> kBoard[] = {
            {"board_vendor", "basemanufacturer"}, {"board_name", "baseproduct"},
            {"board_version", "baseversion"}, {"board_serial", "baseserial"}};
        // Board values are stored only when non-empty.
        for (const auto& [file, key] : kBoard)
            if (const std::string v = DmiValue(aRoot, file); !v.empty())
                SetSysInfo(aInfo, key, v);

        const std::string biosVendor = DmiValue(aRoot, "bios_vendor");
        const std::string biosVersion = DmiValue(aRoot, "bios_version");
        // A BIOS entry is added only when its vendor or version is known.
        if (!biosVendor.empty() || !biosVersion.empty()) {
            TBiosInfo bios;
            bios.Vendor = biosVendor;
            bios.Version = biosVersion;
            aInfo.Bios.push_back(std::move(bios));
        }
        const std::string chassisType = DmiValue(aRoot, "chassis_type");
        if (!chassisType.empty()) {
            TChassisInfo c;
            const long t = std::strtol(chassisType.c_str(), nullptr, 10);
            // An unparsable chassis_type, or one outside 1..255, becomes 0; "10" stays 10.
            c.ChassisType = static_cast<std::uint8_t>(t > 0 && t < 256 ? t : 0);
            c.Manufacturer = DmiValue(aRoot, "chassis_vendor");
            c.Version = DmiValue(aRoot, "chassis_version");
            c.Serial = DmiValue(aRoot, "chassis_serial");
            c.AssetTag = DmiValue(aRoot, "chassis_asset_tag");
            aInfo.IsLaptop = IsPortableChassis(c.ChassisType);
            aInfo.Chassis.push_back(std::move(c));
        }
        const bool cpu = ReadCpuInfo(aInfo, aRoot);
        const bool mem = ReadMemInfo(aInfo, aRoot);
        // DMI identity strings alone do not make the result valid: processor or memory data must
        // have been found.
        aInfo.Valid = cpu || mem;
    } catch (...) {
        aInfo.Valid = false;
    }
}

TSmBiosInfo ReadSystemInfo()
{
    TSmBiosInfo info;
    try {
        // The firmware table is tried first. The sysfs reader clears info itself, so the two
        // sources are never mixed.
        ReadSmBiosFromFirmware(info);
        if (!info.Valid)
            ReadSmBiosFromSysfs(info);
    } catch (...) {
        info.Clear();
    }
    return info;
}
