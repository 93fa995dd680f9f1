// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware facts read from the firmware's SMBIOS structure table (or, failing that, from the
// system's own descriptions), and the message that carries them to the drives screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TCPU {
    std::string Manufacturer;
    std::string Model;
    std::int32_t Speed = 0; // MHz
};

struct TProcessorInfo {
    std::int32_t MaxSupportedCPU = 0; // MHz
    std::vector<TCPU> CPUs;
};

struct TMemInfo {
    std::uint32_t MaxMem = 0; // MB
    std::uint32_t NumSlots = 0;
    std::uint32_t TotalMem = 0; // MB
};

struct TBiosInfo {
    std::int32_t RomSize = 0;
    std::string Version;
    std::string Vendor;
    bool PCI_Bus = false;
    bool ISA_Bus = false;
    bool Socketed = false;
};

struct TOnboardDeviceInfo {
    std::string Description;
    std::string DeviceType;
    bool Enabled = false;
};

struct TChassisInfo {
    std::string AssetTag;
    std::string Manufacturer;
    std::string Serial;
    std::string Version;
    std::uint8_t ChassisType = 0;
};

struct TMemBankInfo {
    std::int32_t BankNo = 0;
    std::int32_t BankSize = 0; // MB
    std::int32_t Speed = 0;
    std::int32_t FormFactor = 0;
    std::int32_t MemType = 0;
    std::string Locator;
    std::string Vendor;
    std::string Serial;
    std::string Model;
};

struct TPortInfo {
    std::string Connector;
    std::string PortName;
    std::string PortType;
};

struct TSmBiosInfo {
    bool Valid = false;
    bool IsLaptop = false;
    TProcessorInfo Processors;
    TMemInfo Memory;
    std::vector<TBiosInfo> Bios;
    std::vector<TOnboardDeviceInfo> OnboardDevices;
    std::vector<TChassisInfo> Chassis;
    std::vector<TMemBankInfo> MemoryBanks;
    std::vector<TPortInfo> Ports;
    std::vector<std::string> OemStrings;
    std::vector<std::pair<std::string, std::string>> SysInfos; // order of first insertion

    void Clear() { *this = TSmBiosInfo(); }
};

// Decodes a raw structure table (never reads outside aTable). Throws on a decoding error.
void ParseSmBiosTable(std::span<const std::uint8_t> aTable, TSmBiosInfo& aInfo);

// The strings of one structure, numbered from 1: each its first 255 bytes, trimmed of leading and
// trailing bytes up to 0x20.
using TSmBiosStringSet = std::vector<std::string>;

// String aIndex of a structure's set: "" for 0, "??" beyond the set, else the bytes read as
// Latin-1 (converted to UTF-8) with & < > " written as HTML entities and U+00FF dropped.
std::string ResolveSmBiosString(const TSmBiosStringSet& aSet, std::uint8_t aIndex);

// One raw firmware string as ResolveSmBiosString gives it (trimmed, Latin-1, escaped).
std::string SmBiosText(std::string_view aRaw);

// The enclosure types of portable computers (portable, laptop, notebook, sub-notebook). The lock
// flag in bit 7 is ignored.
bool IsPortableChassis(std::uint8_t aChassisType);

// Sets the identity keys of the system structure ("manufacturer", "product", "version", "serial")
// with the decoder's acceptance rules; shared with the sources that do not read the raw table.
void SetSystemIdentity(TSmBiosInfo& aInfo, const std::string& aManufacturer, const std::string& aProduct,
                       const std::string& aVersion, const std::string& aSerial);
// Sets or replaces aKey in place, keeping the order of first insertion.
void SetSysInfo(TSmBiosInfo& aInfo, const std::string& aKey, const std::string& aValue);

// Reads the system information from the platform: first the raw table, then (if that is not
// Valid) the system's own descriptions. Never throws; a failure leaves Valid false.
TSmBiosInfo ReadSystemInfo();
