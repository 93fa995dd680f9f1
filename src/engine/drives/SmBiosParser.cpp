// SPDX-License-Identifier: GPL-3.0-or-later
// The SMBIOS structure-table decoder. Every read is checked against the table's end: a structure
// whose formatted part or string set runs past the end is decoded with what is there (missing
// bytes read as 0, an unterminated string is dropped) and ends the walk.
#include "engine/drives/SmBiosInfo.h"
#include "platform/MathUtil.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Upper bound on how many structures one walk decodes, so the loop ends even if a table's lengths
// never carry the cursor past its end.
constexpr int kMaxStructures = 1000;
// Each raw string is cut to this many bytes before it is trimmed; longer firmware strings lose
// their tail.
constexpr std::size_t kMaxStringBytes = 255;

// Connector names by external connector type; codes 39 and above are "other".
constexpr std::array<const char*, 39> kConnectorNames = {"",
                                                         "Centronics",
                                                         "Mini Centronics",
                                                         "Proprietary",
                                                         "DB-25 pin male",
                                                         "DB-25 pin female",
                                                         "DB-15 pin male",
                                                         "DB-15 pin female",
                                                         "DB-9 pin male",
                                                         "DB-9 pin female",
                                                         "RJ-11",
                                                         "RJ-45",
                                                         "50 Pin MiniSCSI",
                                                         "Mini-DIN",
                                                         "Micro-DIN",
                                                         "PS/2",
                                                         "Infrared",
                                                         "HP-HIL",
                                                         "Access Bus (USB)",
                                                         "SSA SCSI",
                                                         "Circular DIN-8 male",
                                                         "Circular DIN-8 female",
                                                         "On Board IDE",
                                                         "On Board Floppy",
                                                         "9 Pin Dual Inline (pin 10 cut)",
                                                         "25 Pin Dual Inline (pin 26 cut)",
                                                         "50 Pin Dual Inline",
                                                         "68 Pin Dual Inline",
                                                         "On Board Sound Input from CD-ROM",
                                                         "Mini-Centronics Type-14",
                                                         "Mini-Centronics Type-26",
                                                         "Mini-jack (headphones)",
                                                         "BNC",
                                                         "1394",
                                                         "PC-98",
                                                         "PC-98Hireso",
                                                         "PC-H98",
                                                         "PC-98Note",
                                                         "PC-98Full"};

// Port type names; codes above 34 count as 34.
constexpr std::array<const char*, 35> kPortTypeNames = {"",
                                                        "Parallel Port XT/AT Compatible",
                                                        "Parallel Port PS/2",
                                                        "Parallel Port ECP",
                                                        "Parallel Port EPP",
                                                        "Parallel Port ECP/EPP",
                                                        "Serial Port XT/AT Compatible",
                                                        "Serial Port 16450 Compatible",
                                                        "Serial Port 16550 Compatible",
                                                        "Serial Port 16550A Compatible",
                                                        "SCSI Port",
                                                        "MIDI Port",
                                                        "Joy Stick Port",
                                                        "Keyboard Port",
                                                        "Mouse Port",
                                                        "SSA SCSI",
                                                        "USB",
                                                        "FireWire (IEEE P1394)",
                                                        "PCMCIA Type I",
                                                        "PCMCIA Type II",
                                                        "PCMCIA Type III",
                                                        "Cardbus",
                                                        "Access Bus Port",
                                                        "SCSI II",
                                                        "SCSI Wide",
                                                        "PC-98",
                                                        "PC-98-Hireso",
                                                        "PC-H98",
                                                        "Video Port",
                                                        "Audio Port",
                                                        "Modem Port",
                                                        "Network Port",
                                                        "8251 Compatible",
                                                        "8251 FIFO Compatible",
                                                        "Other"};

// The formatted part of one structure copied into a zero-filled buffer of the decoder's size, so
// that a field beyond the structure's length reads as 0.
class TFormatted {
public:
    // aSize is the decoder's fixed size for the structure type, not the structure's own length, so
    // every field offset the decoder reads exists in FBytes.
    TFormatted(std::span<const std::uint8_t> aPart, std::size_t aSize) : FBytes(aSize, 0)
    {
        // Copies at most aSize bytes; a shorter part leaves the rest 0, and bytes beyond aSize in
        // a longer part are never seen.
        std::copy_n(aPart.begin(), std::min(aPart.size(), aSize), FBytes.begin());
    }
    // Offsets count from the structure's first byte, its type. The bound check also covers Word
    // and DWord reads that straddle the buffer's end, whose high bytes then read as 0.
    std::uint8_t Byte(std::size_t aOffset) const { return aOffset < FBytes.size() ? FBytes[aOffset] : 0; }
    std::uint16_t Word(std::size_t aOffset) const
    {
        // Little-endian: bytes 0x34 then 0x12 give 0x1234.
        return static_cast<std::uint16_t>(Byte(aOffset) | (Byte(aOffset + 1) << 8));
    }
    std::uint32_t DWord(std::size_t aOffset) const
    {
        // Two little-endian words, the one at aOffset low: bytes 01 02 03 04 give 0x04030201.
        return static_cast<std::uint32_t>(Word(aOffset)) | (static_cast<std::uint32_t>(Word(aOffset + 2)) << 16);
    }

private:
    std::vector<std::uint8_t> FBytes;
};

// The cut comes before the trim, so trimming sees only the first 255 bytes.
std::string TrimRaw(std::string_view aRaw)
{
    return std::string(TrimControls(aRaw.substr(0, std::min(aRaw.size(), kMaxStringBytes))));
}

// Turns raw firmware bytes into display text; used for each string the decoder resolves and for
// SmBiosText.
std::string Latin1Escaped(std::string_view aBytes)
{
    std::string out;
    // Reserves one byte per input byte; escapes and bytes from 0x80 up grow the string beyond
    // that.
    out.reserve(aBytes.size());
    for (const char ch : aBytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Byte 0xFF is dropped, not converted, so it never appears as U+00FF.
        case 0xFF: break;
        // For example, byte 0xE9 becomes U+00E9, written as two UTF-8 bytes.
        default: AppendUtf8(out, c); // a Latin-1 byte is the code point of the same number
        }
    }
    return out;
}

// A plain case-sensitive substring test; SetSystemIdentity uses it to reject placeholder values.
bool Contains(const std::string& aText, const char* aPart) { return aText.find(aPart) != std::string::npos; }

// Caps at 2147483647, so a bank size from a saturated 64-bit KB total still fits the int32 field.
std::int32_t ClampToInt32(std::uint64_t aValue)
{
    return static_cast<std::int32_t>(std::min<std::uint64_t>(aValue, std::numeric_limits<std::int32_t>::max()));
}

// Gathers the decoded structures into one TSmBiosInfo. ParseSmBiosTable calls Decode once per
// structure in table order, then Finish once; counters and memory totals persist across calls, so
// the order of structures in the table decides bank numbering and which BIOS and processor entries
// count.
class TDecoder {
public:
    explicit TDecoder(TSmBiosInfo& aInfo) : FInfo(aInfo) {}

    // aPart is the structure's formatted part as far as the table holds it; aSet its strings,
    // numbered from 1. Types not listed are skipped without effect.
    void Decode(std::uint8_t aType, std::span<const std::uint8_t> aPart, const TSmBiosStringSet& aSet)
    {
        switch (aType) {
        // Each case copies the part into a zero-filled buffer of a fixed size for that type, so
        // short structures from older firmware decode with missing fields as 0.
        case 0: Bios(TFormatted(aPart, 84), aSet); break;
        // The raw length goes along because System decodes the UUID only when the structure is
        // longer than 7 bytes.
        case 1: System(TFormatted(aPart, 27), aPart.size(), aSet); break;
        case 2: Baseboard(TFormatted(aPart, 8), aSet); break;
        case 3: Enclosure(TFormatted(aPart, 17), aSet); break;
        case 4: Processor(TFormatted(aPart, 35), aSet); break;
        case 6: MemoryModule(TFormatted(aPart, 12)); break;
        case 8: Port(TFormatted(aPart, 9), aSet); break;
        // The raw length decides how many device entries there are; the 202-byte buffer caps how
        // many can be read.
        case 10: OnboardDevices(TFormatted(aPart, 202), aPart.size(), aSet); break;
        case 11: OemStrings(TFormatted(aPart, 104), aSet); break;
        case 16: MemoryArray(TFormatted(aPart, 15)); break;
        case 17: MemoryDevice(TFormatted(aPart, 28), aSet); break;
        default: break;
        }
    }

    // Must run after the last Decode: TotalMem comes from the running KB totals, not from any
    // single structure.
    void Finish()
    {
        // Memory-device totals win whenever they are non-zero; module totals are used only when no
        // memory device reported any size.
        const std::uint64_t kb = FType17Kb != 0 ? FType17Kb : FType6Kb;
        // Nearest integer, ties to even, as the default floating-point rounding does.
        const double mb = std::nearbyint(static_cast<double>(kb) / 1024.0);
        // Example: 1536 KB gives 1.5, rounded to 2 MB; 2560 KB gives 2.5, rounded to 2 MB by
        // ties-to-even. Totals at or above the uint32 maximum saturate instead of converting out
        // of range.
        FInfo.Memory.TotalMem = mb >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
            ? std::numeric_limits<std::uint32_t>::max()
            : static_cast<std::uint32_t>(mb);
    }

private:
    void Bios(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        // Only the first BIOS structure that has at least one string is recorded; later ones, and
        // any without strings, are skipped.
        if (FBiosTaken || aSet.empty())
            return;
        // The 64-bit characteristics value is built from the DWords at 0x0A (low half) and 0x0E
        // (high half).
        const std::uint64_t ch =
            static_cast<std::uint64_t>(f.DWord(0x0A)) | (static_cast<std::uint64_t>(f.DWord(0x0E)) << 32);
        const auto bit = [ch](int n) { return ((ch >> n) & 1U) != 0; };
        TBiosInfo b;
        b.Vendor = ResolveSmBiosString(aSet, f.Byte(0x04));
        b.Version = ResolveSmBiosString(aSet, f.Byte(0x05));
        // Example: byte 0x0F gives (15 + 1) * 65536 = 1048576 bytes.
        b.RomSize = (f.Byte(0x09) + 1) * 65536;
        // When bit 3 is set, all three bus and socket flags come out false whatever their own bits
        // say.
        b.PCI_Bus = bit(7) && !bit(3);
        b.ISA_Bus = bit(4) && !bit(3);
        b.Socketed = bit(17) && !bit(3);
        FInfo.Bios.push_back(std::move(b));
        FBiosTaken = true;
    }

    void System(const TFormatted& f, std::size_t aLength, const TSmBiosStringSet& aSet)
    {
        // A structure of 8 bytes or more gets a UUID key; bytes of it past the structure's end
        // read as 0 and print as "00".
        if (aLength > 7) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string uuid;
            // Sixteen bytes printed in table order, two uppercase hex digits each, 32 characters
            // in all: byte 0x3A gives "3A".
            for (std::size_t i = 0x08; i < 0x18; ++i) {
                uuid += kHex[f.Byte(i) >> 4];
                uuid += kHex[f.Byte(i) & 0x0F];
            }
            SetSysInfo(FInfo, "uuid", uuid);
        }
        // Goes through the same acceptance rules as the non-table sources, so an empty or
        // placeholder value leaves any earlier key untouched.
        SetSystemIdentity(FInfo, ResolveSmBiosString(aSet, f.Byte(0x04)), ResolveSmBiosString(aSet, f.Byte(0x05)),
                          ResolveSmBiosString(aSet, f.Byte(0x06)), ResolveSmBiosString(aSet, f.Byte(0x07)));
    }

    void Baseboard(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        static constexpr const char* kKeys[] = {"basemanufacturer", "baseproduct", "baseversion", "baseserial"};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string v = ResolveSmBiosString(aSet, f.Byte(0x04 + i));
            if (!v.empty())
                SetSysInfo(FInfo, kKeys[i], v);
        }
    }

    void Enclosure(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        TChassisInfo c;
        c.Manufacturer = ResolveSmBiosString(aSet, f.Byte(0x04));
        // The raw byte is stored, lock bit included; IsPortableChassis masks it when tested.
        c.ChassisType = f.Byte(0x05);
        c.Version = ResolveSmBiosString(aSet, f.Byte(0x06));
        c.Serial = ResolveSmBiosString(aSet, f.Byte(0x07));
        c.AssetTag = ResolveSmBiosString(aSet, f.Byte(0x08));
        FInfo.Chassis.push_back(std::move(c));
    }

    void Processor(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        // The maximum supported speed is taken from the first processor structure only; every
        // processor still adds a TCPU entry.
        if (++FProcessors == 1)
            FInfo.Processors.MaxSupportedCPU = f.Word(0x14);
        TCPU cpu;
        cpu.Manufacturer = ResolveSmBiosString(aSet, f.Byte(0x07));
        cpu.Model = ResolveSmBiosString(aSet, f.Byte(0x10));
        cpu.Speed = f.Word(0x16);
        FInfo.Processors.CPUs.push_back(std::move(cpu));
    }

    // Linear search by bank number; bank numbers are the 1-based ordinals shared by memory-module
    // and memory-device structures.
    TMemBankInfo* FindBank(std::int32_t aNo)
    {
        for (auto& b : FInfo.MemoryBanks)
            if (b.BankNo == aNo)
                return &b;
        return nullptr;
    }

    // Adds the module's size to the module total and creates bank FModules if no memory device
    // made it first; an existing bank is left as the device set it.
    void MemoryModule(const TFormatted& f)
    {
        // The size exponent is the low 7 bits; the top bit is masked off before use.
        const unsigned n = f.Byte(0x09) & 0x7FU;
        // 2^n MB in KB. Sizes beyond 64 bits (n > 53, never seen in a real module) saturate
        // instead of overflowing.
        std::uint64_t kb = 0;
        // Example: n = 8 gives 1 << 18 = 262144 KB, i.e. 256 MB. n = 0 and n from 125 up count as
        // 0 KB; n from 54 to 124 saturate to the 64-bit maximum.
        if (n > 0 && n < 125)
            kb = n <= 53 ? (std::uint64_t{1} << (n + 10)) : std::numeric_limits<std::uint64_t>::max();
        FType6Kb = SaturatedAdd<std::uint64_t>(FType6Kb, kb);
        // Counts modules from 1, so the third module structure is bank 3 whether or not earlier
        // ones had a size.
        const std::int32_t k = ++FModules;
        if (FindBank(k) == nullptr) {
            TMemBankInfo bank;
            bank.BankNo = k;
            bank.BankSize = ClampToInt32(kb / 1024);
            FInfo.MemoryBanks.push_back(std::move(bank));
        }
    }

    void Port(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        TPortInfo p;
        const std::uint8_t connector = f.Byte(0x07);
        // Connector codes 39 and above are named "other".
        p.Connector = connector < kConnectorNames.size() ? kConnectorNames[connector] : "other";
        p.PortName = ResolveSmBiosString(aSet, f.Byte(0x06));
        // Port types above 34 clamp to the last entry, "Other".
        p.PortType = kPortTypeNames[std::min<std::size_t>(f.Byte(0x08), kPortTypeNames.size() - 1)];
        FInfo.Ports.push_back(std::move(p));
    }

    void OnboardDevices(const TFormatted& f, std::size_t aLength, const TSmBiosStringSet& aSet)
    {
        // A length above 203 would name devices past the decoder's 202 bytes; those are left out
        // rather than read from beyond the buffer.
        const std::ptrdiff_t count =
            std::min<std::ptrdiff_t>((static_cast<std::ptrdiff_t>(aLength) - 4) / 2, (202 - 4) / 2);
        // Example: length 8 gives (8 - 4) / 2 = 2 devices; a length of 4 or 5 gives 0, and one
        // below 4 gives a negative count, so the loop does not run.
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            const std::uint8_t raw = f.Byte(static_cast<std::size_t>(4 + 2 * i));
            // Each device takes two bytes: the type byte, whose top bit is the enabled flag, then
            // its description string index.
            const unsigned type = raw & 0x7FU;
            TOnboardDeviceInfo d;
            // Three types get short names; any other type is shown as its number, e.g. type 9 as
            // "9".
            d.DeviceType = type == 3 ? "VGA" : type == 5 ? "NET" : type == 7 ? "SND" : std::to_string(type);
            d.Enabled = (raw & 0x80U) != 0;
            d.Description = ResolveSmBiosString(aSet, f.Byte(static_cast<std::size_t>(5 + 2 * i)));
            FInfo.OnboardDevices.push_back(std::move(d));
        }
    }

    void OemStrings(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        const unsigned count = f.Byte(0x04);
        for (unsigned i = 1; i <= count; ++i)
            FInfo.OemStrings.push_back(ResolveSmBiosString(aSet, static_cast<std::uint8_t>(i)));
    }

    void MemoryArray(const TFormatted& f)
    {
        // Adds the array's capacity, shifted right by 10 into MB, to the total over every memory
        // array; each array's device count adds to NumSlots.
        FInfo.Memory.MaxMem += f.DWord(0x07) >> 10;
        FInfo.Memory.NumSlots += f.Word(0x0D);
    }

    // Memory devices are numbered from 1 on their own counter, so device k fills bank k, even one
    // a module structure created.
    void MemoryDevice(const TFormatted& f, const TSmBiosStringSet& aSet)
    {
        const std::uint16_t size = f.Word(0x0C);
        // With bit 15 set the low 15 bits are KB, otherwise MB: 0x2000 gives 8192 * 1024 = 8388608
        // KB, 0x8200 gives 512 KB.
        const std::uint64_t kb = (size & 0x8000U) != 0 ? (size & 0x7FFFU) : std::uint64_t{size} * 1024;
        FType17Kb = SaturatedAdd<std::uint64_t>(FType17Kb, kb);
        const std::int32_t k = ++FDevices;
        TMemBankInfo* bank = FindBank(k);
        // A bank is created only when no module structure made one with this number; a found one
        // is filled in place.
        if (bank == nullptr) {
            FInfo.MemoryBanks.emplace_back();
            bank = &FInfo.MemoryBanks.back();
            bank->BankNo = k;
        }
        // Unlike MemoryModule, a device always overwrites the bank's size and details, even on a
        // bank a module created.
        bank->BankSize = ClampToInt32(kb / 1024);
        bank->Locator = ResolveSmBiosString(aSet, f.Byte(0x10));
        bank->Vendor = ResolveSmBiosString(aSet, f.Byte(0x17));
        bank->Serial = ResolveSmBiosString(aSet, f.Byte(0x18));
        bank->Model = ResolveSmBiosString(aSet, f.Byte(0x1A));
        bank->Speed = f.Word(0x15);
        bank->FormFactor = f.Byte(0x0E);
        bank->MemType = f.Byte(0x12);
    }

    // Decoder output; cleared by ParseSmBiosTable before decoding starts.
    TSmBiosInfo& FInfo;
    bool FBiosTaken = false;
    // Ordinal counters: the processor counter marks the first processor, the module and device
    // counters number memory banks.
    std::int32_t FProcessors = 0;
    std::int32_t FModules = 0;
    std::int32_t FDevices = 0;
    // Separate running KB totals, saturating, so Finish can prefer the memory-device figure.
    std::uint64_t FType6Kb = 0;
    std::uint64_t FType17Kb = 0;
};

} // namespace

std::string SmBiosText(std::string_view aRaw) { return Latin1Escaped(TrimRaw(aRaw)); }

std::string ResolveSmBiosString(const TSmBiosStringSet& aSet, std::uint8_t aIndex)
{
    if (aIndex == 0)
        return {};
    if (aIndex > aSet.size())
        return "??";
    return Latin1Escaped(aSet[aIndex - 1U]);
}

bool IsPortableChassis(std::uint8_t aChassisType)
{
    // The top bit is masked off so that a locked enclosure of a portable type still counts.
    const unsigned type = aChassisType & 0x7FU;
    return type == 9 || type == 10 || type == 11 || type == 14;
}

// Keeps keys unique: a second call with the same key replaces the value where the key first
// appeared.
void SetSysInfo(TSmBiosInfo& aInfo, const std::string& aKey, const std::string& aValue)
{
    for (auto& kv : aInfo.SysInfos) {
        if (kv.first == aKey) {
            kv.second = aValue;
            return;
        }
    }
    aInfo.SysInfos.emplace_back(aKey, aValue);
}

void SetSystemIdentity(TSmBiosInfo& aInfo, const std::string& aManufacturer, const std::string& aProduct,
                       const std::string& aVersion, const std::string& aSerial)
{
    // Each check is case-sensitive: a manufacturer containing "system" is skipped, one containing
    // "System" is kept. Version is taken whenever non-empty.
    if (!aManufacturer.empty() && !Contains(aManufacturer, "system"))
        SetSysInfo(aInfo, "manufacturer", aManufacturer);
    if (!aProduct.empty() && !Contains(aProduct, "??"))
        SetSysInfo(aInfo, "product", aProduct);
    if (!aVersion.empty())
        SetSysInfo(aInfo, "version", aVersion);
    // Placeholder serials are refused; any serial with "000" anywhere, such as "00000001", is also
    // refused.
    if (!aSerial.empty() && !Contains(aSerial, "To Be") && !Contains(aSerial, "Unknown") && !Contains(aSerial, "xxx") &&
        !Contains(aSerial, "000"))
        SetSysInfo(aInfo, "serial", aSerial);
}

void ParseSmBiosTable(std::span<const std::uint8_t> aTable, TSmBiosInfo& aInfo)
{
    // Clears first, so a failed or partial decode never mixes with earlier results.
    aInfo.Clear();
    TDecoder decoder(aInfo);
    const std::size_t size = aTable.size();
    // A table of at least 16 bytes starting 0x55 0xAA has its first 16 bytes skipped, so the walk
    // starts at byte 16 instead of decoding them as a structure.
    std::size_t p = size >= 16 && aTable[0] == 0x55 && aTable[1] == 0xAA ? 16 : 0;

    for (int n = 0; n < kMaxStructures && p < size; ++n) {
        if (p + 1 >= size)
            break; // a type byte without a length: nothing to decode
        const std::uint8_t type = aTable[p];
        const std::size_t length = aTable[p + 1];
        // The string set starts right after the formatted part; setStart beyond size means the
        // formatted part itself is cut off.
        const std::size_t setStart = p + length;
        bool truncated = setStart > size;
        // The part is clipped to the bytes that remain, so TFormatted never copies past the table.
        const std::span<const std::uint8_t> part = aTable.subspan(p, std::min(length, size - p));

        TSmBiosStringSet strings;
        std::size_t end = 0;
        if (truncated) {
            end = size;
        } else if (setStart < size && aTable[setStart] == 0) {
            end = setStart + 2;
        } else {
            // Collects strings until the zero byte that ends the set. Example: bytes "Ab\0C\0\0"
            // give strings {"Ab", "C"}, and the next structure starts after the last zero.
            std::size_t q = setStart;
            for (;;) {
                if (q >= size) {
                    truncated = true; // the set has no closing zero byte
                    break;
                }
                if (aTable[q] == 0) {
                    end = q + 1;
                    break;
                }
                const auto* first = aTable.data() + q;
                // memchr is bounded by size - q, so the search for a terminator stays inside the
                // table.
                const auto* zero = static_cast<const std::uint8_t*>(std::memchr(first, 0, size - q));
                if (zero == nullptr) {
                    truncated = true; // an unterminated last string is dropped
                    break;
                }
                strings.push_back(TrimRaw(
                    std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(zero - first))));
                q += static_cast<std::size_t>(zero - first) + 1;
            }
        }
        // Even a truncated structure is decoded with what is there before the walk ends.
        decoder.Decode(type, part, strings);
        if (truncated)
            break;
        p = end;
    }
    decoder.Finish();
}
