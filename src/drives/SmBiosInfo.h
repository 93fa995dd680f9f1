// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware facts read from the firmware's SMBIOS structure table (or, failing that, from the
// system's own descriptions), and the message that carries them to the drives screen.
#pragma once

#include "app/AppMessages.h"

#include <cstdint>
#include <span>
#include <string>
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
    std::uint32_t MaxMem = 0;   // MB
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

class TSysInfoMessage : public TMessage<TSmBiosInfo> { using TMessage::TMessage; };

// Decodes a raw structure table (never reads outside aTable). Throws on a decoding error.
void ParseSmBiosTable(std::span<const std::uint8_t> aTable, TSmBiosInfo& aInfo);

// Reads the system information from the platform: first the raw table, then (if that is not
// Valid) the system's own descriptions. Never throws; a failure leaves Valid false.
TSmBiosInfo ReadSystemInfo();
