// SPDX-License-Identifier: GPL-3.0-or-later
// The SMBIOS decoder on fixture tables built structure by structure.
#include "engine/drives/SmBiosInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// One structure: formatted part of aLength bytes (type, length, handle, fields) and a string set.
class TStruct {
public:
    // The formatted part starts zeroed, so every field a test leaves unset reads as 0, including
    // the handle in bytes 2 and 3; byte 1 gets the declared length only when the part has room for
    // it.
    TStruct(std::uint8_t aType, std::uint8_t aLength) : FPart(aLength, 0)
    {
        FPart[0] = aType;
        if (aLength > 1)
            FPart[1] = aLength;
    }
    // at() makes an offset past the formatted part throw instead of silently growing the
    // structure; returning *this lets a fixture chain its fields.
    TStruct& B(std::size_t aOffset, std::uint8_t aValue)
    {
        FPart.at(aOffset) = aValue;
        return *this;
    }
    // Little-endian, low byte first: 3200 (0x0C80) is stored as 0x80 then 0x0C.
    TStruct& W(std::size_t aOffset, std::uint16_t aValue)
    {
        B(aOffset, static_cast<std::uint8_t>(aValue));
        return B(aOffset + 1, static_cast<std::uint8_t>(aValue >> 8));
    }
    // Two little-endian words, low word first: 8 * 1024 * 1024 (0x00800000) becomes the bytes 00
    // 00 80 00.
    TStruct& D(std::size_t aOffset, std::uint32_t aValue)
    {
        W(aOffset, static_cast<std::uint16_t>(aValue));
        return W(aOffset + 2, static_cast<std::uint16_t>(aValue >> 16));
    }
    // Strings are numbered from 1 in the order added; a field points at one only once B writes
    // that number into it.
    TStruct& S(const std::string& aText)
    {
        FStrings.push_back(aText);
        return *this;
    }

    // Each string is followed by its 0, and one more 0 closes the set; with no strings the set is
    // two zero bytes, so "A" ends as 'A',0,0 and an empty set as 0,0.
    TBytes Bytes() const
    {
        TBytes out = FPart;
        for (const auto& s : FStrings) {
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
        }
        out.push_back(0);
        if (FStrings.empty())
            out.push_back(0);
        return out;
    }

private:
    TBytes FPart;
    std::vector<std::string> FStrings;
};

// Structures are joined in order with no type 127 closing record, so the walk ends at the end of
// the bytes.
TBytes Table(std::initializer_list<TStruct> aStructs)
{
    TBytes out;
    for (const auto& s : aStructs) {
        const TBytes b = s.Bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A fresh info per call keeps results from earlier tables from mixing into this one.
TSmBiosInfo Parse(const TBytes& aTable)
{
    TSmBiosInfo info;
    ParseSmBiosTable(aTable, info);
    return info;
}

std::string SysInfo(const TSmBiosInfo& aInfo, const std::string& aKey)
{
    for (const auto& [k, v] : aInfo.SysInfos)
        if (k == aKey)
            return v;
    return "<none>";
}

// Type 0 of length 0x12: vendor is string 1, version is string 2 ("1.0"), byte 9 is the ROM size
// byte and the dword at 0x0A the characteristics.
TStruct Bios(const std::string& aVendor, std::uint8_t aRomByte = 0, std::uint32_t aChars = 0)
{
    TStruct s(0, 0x12);
    s.B(4, 1).B(5, 2).B(9, aRomByte).D(0x0A, aChars);
    return s.S(aVendor).S("1.0");
}

TStruct System(const std::string& aMaker, const std::string& aProduct, const std::string& aSerial)
{
    // An empty text is index 0 (an empty string would end the set in the table's encoding).
    TStruct s(1, 0x1B);
    // Only non-empty texts take a string number, so the numbers stay dense: with an empty maker,
    // the product becomes string 1.
    std::uint8_t next = 1;
    // Offset 6 (version) is never set, so it stays at index 0.
    const std::pair<std::size_t, const std::string*> fields[] = {{4, &aMaker}, {5, &aProduct}, {7, &aSerial}};
    for (const auto& [offset, text] : fields) {
        if (!text->empty()) {
            s.B(offset, next++).S(*text);
        }
    }
    // The 16 bytes at 8..23 are 0, 17, 34, ... 255, that is 0x00, 0x11 ... 0xFF, which is the uuid
    // text every case below expects.
    for (int i = 0; i < 16; ++i)
        s.B(std::size_t{8} + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i * 17));
    return s;
}

TStruct MemDevice(std::uint16_t aSize, const std::string& aLocator = "DIMM")
{
    TStruct s(17, 0x1C);
    // Size word at 0x0C, form factor 9 at 0x0E, locator as string 1 at 0x10, memory type 0x1A at
    // 0x12, speed 3200 at 0x15, maker as string 2 at 0x17.
    return s.W(0x0C, aSize).B(0x0E, 9).B(0x10, 1).B(0x12, 0x1A).W(0x15, 3200).B(0x17, 2).S(aLocator).S("Maker");
}

TStruct MemModule(std::uint8_t aSizeByte)
{
    TStruct s(6, 0x0C);
    // Type 6 of length 0x0C with the size byte at 9 and no strings.
    return s.B(9, aSizeByte);
}

TStruct Enclosure(std::uint8_t aType)
{
    TStruct s(3, 0x11);
    // Type 3: manufacturer is string 1 and byte 5 holds the chassis type.
    return s.B(4, 1).B(5, aType).S("Case Maker");
}

} // namespace

TEST(SmBiosParser, StartsAfterTheHeaderOnlyBehindTheMarkerOfFullLength)
{
    TBytes withMarker = {0x55, 0xAA};
    // The two marker bytes plus 14 bytes of 0x7F make a 16-byte header that the parser is expected
    // to skip.
    withMarker.resize(16, 0x7F);
    const TBytes bios = Bios("Vendor A").Bytes();
    withMarker.insert(withMarker.end(), bios.begin(), bios.end());
    EXPECT_EQ(Parse(withMarker).Bios.size(), 1U);

    // The same bytes without the marker start at 0: the first "structure" is garbage of type 0x7F.
    TBytes noMarker = withMarker;
    // One changed byte breaks the marker, so the parser reads the 0x7F padding as structures and
    // never reaches the BIOS record.
    noMarker[0] = 0x54;
    EXPECT_TRUE(Parse(noMarker).Bios.empty());

    // A marker in a table shorter than 16 bytes is decoded from 0 (type 0x55 is unknown).
    const TBytes shortTable = {0x55, 0xAA, 0, 0, 0, 0};
    const TSmBiosInfo s = Parse(shortTable);
    EXPECT_TRUE(s.Bios.empty());
    EXPECT_TRUE(s.SysInfos.empty());
}

TEST(SmBiosParser, OnlyTheFirstBiosStructureWithAStringCounts)
{
    // This type 0 points its vendor at string 1 but has no strings, so it is passed over rather
    // than taken as the first BIOS.
    TStruct noStrings(0, 0x12);
    noStrings.B(4, 1);
    // Characteristics: bit 7 PCI, bit 4 ISA, bit 17 socketed; bit 3 "not supported" clears them.
    const TSmBiosInfo info =
        Parse(Table({noStrings, Bios("First", 0x0F, (1U << 7) | (1U << 17)), Bios("Second", 0, 0xFFFFFFFF)}));
    ASSERT_EQ(info.Bios.size(), 1U);
    EXPECT_EQ(info.Bios[0].Vendor, "First");
    EXPECT_EQ(info.Bios[0].Version, "1.0");
    // A ROM size byte of 0x0F is expected to come out as 16 * 65536 bytes.
    EXPECT_EQ(info.Bios[0].RomSize, 16 * 65536);
    EXPECT_TRUE(info.Bios[0].PCI_Bus);
    EXPECT_FALSE(info.Bios[0].ISA_Bus);
    EXPECT_TRUE(info.Bios[0].Socketed);

    // With bit 3 set, even the PCI, ISA and socketed bits that are present read as false.
    const TSmBiosInfo notSupported = Parse(Table({Bios("X", 0, (1U << 3) | (1U << 4) | (1U << 7) | (1U << 17))}));
    ASSERT_EQ(notSupported.Bios.size(), 1U);
    EXPECT_FALSE(notSupported.Bios[0].PCI_Bus);
    EXPECT_FALSE(notSupported.Bios[0].ISA_Bus);
    EXPECT_FALSE(notSupported.Bios[0].Socketed);
}

TEST(SmBiosParser, SystemStructureAcceptanceRules)
{
    struct TCase {
        std::string Maker, Product, Serial;
        std::string WantMaker, WantProduct, WantSerial;
    };
    const TCase cases[] = {
        {"Acme system", "Box", "S1", "<none>", "Box", "S1"},
        {"Acme System", "Box", "S1", "Acme System", "Box", "S1"},
        {"Acme", "Box??", "To Be Filled", "Acme", "<none>", "<none>"},
        {"Acme", "Box", "to be filled", "Acme", "Box", "to be filled"},
        {"Acme", "Box", "Unknown", "Acme", "Box", "<none>"},
        {"Acme", "Box", "UNKNOWN", "Acme", "Box", "UNKNOWN"},
        {"Acme", "Box", "xxx-1", "Acme", "Box", "<none>"},
        {"Acme", "Box", "XXX-1", "Acme", "Box", "XXX-1"},
        {"Acme", "Box", "A000B", "Acme", "Box", "<none>"},
        {"", "", "", "<none>", "<none>", "<none>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Maker + "|" + c.Product + "|" + c.Serial);
        const TSmBiosInfo info = Parse(Table({System(c.Maker, c.Product, c.Serial)}));
        EXPECT_EQ(SysInfo(info, "manufacturer"), c.WantMaker);
        EXPECT_EQ(SysInfo(info, "product"), c.WantProduct);
        EXPECT_EQ(SysInfo(info, "serial"), c.WantSerial);
        EXPECT_EQ(SysInfo(info, "version"), "<none>"); // index 0: empty, not added
        EXPECT_EQ(SysInfo(info, "uuid"), "00112233445566778899AABBCCDDEEFF");
    }
}

TEST(SmBiosParser, SystemProductIndexBeyondTheSetIsRefusedAndShortStructureHasNoUuid)
{
    // Length 7 ends before the UUID at offset 8, and the product index 5 points beyond the single
    // string.
    TStruct s(1, 7);
    s.B(4, 1).B(5, 5).S("Maker");
    const TSmBiosInfo info = Parse(Table({s}));
    EXPECT_EQ(SysInfo(info, "manufacturer"), "Maker");
    EXPECT_EQ(SysInfo(info, "product"), "<none>");
    EXPECT_EQ(SysInfo(info, "uuid"), "<none>");
}

TEST(SmBiosParser, LaterStructuresReplaceKeysInPlace)
{
    TStruct board(2, 8);
    board.B(4, 1).B(5, 2).B(6, 3).B(7, 4).S("Board Co").S("B1").S("v2").S("BS9");
    // The second System overwrites the maker in its slot, but its empty product (index 0) and
    // refused serial leave P1 and S1; the type 2 board adds four base keys, for 8 in all.
    const TSmBiosInfo info = Parse(Table({System("First", "P1", "S1"), board, System("Second", "", "Unknown")}));
    ASSERT_GE(info.SysInfos.size(), 8U);
    EXPECT_EQ(info.SysInfos[0].first, "uuid");
    EXPECT_EQ(info.SysInfos[1], (std::pair<std::string, std::string>("manufacturer", "Second")));
    EXPECT_EQ(info.SysInfos[2], (std::pair<std::string, std::string>("product", "P1")));
    EXPECT_EQ(info.SysInfos[3], (std::pair<std::string, std::string>("serial", "S1")));
    EXPECT_EQ(info.SysInfos[4], (std::pair<std::string, std::string>("basemanufacturer", "Board Co")));
    EXPECT_EQ(SysInfo(info, "baseproduct"), "B1");
    EXPECT_EQ(SysInfo(info, "baseversion"), "v2");
    EXPECT_EQ(SysInfo(info, "baseserial"), "BS9");
    EXPECT_EQ(info.SysInfos.size(), 8U);
}

TEST(SmBiosParser, MemoryDeviceSizesAndTotals)
{
    // 0x8400: 1024 KB (granularity KB); 0x0400: 1024 MB.
    const TSmBiosInfo info = Parse(Table({MemDevice(0x8400, "A"), MemDevice(0x0400, "B")}));
    ASSERT_EQ(info.MemoryBanks.size(), 2U);
    EXPECT_EQ(info.MemoryBanks[0].BankNo, 1);
    EXPECT_EQ(info.MemoryBanks[0].BankSize, 1);
    EXPECT_EQ(info.MemoryBanks[0].Locator, "A");
    EXPECT_EQ(info.MemoryBanks[0].Vendor, "Maker");
    EXPECT_EQ(info.MemoryBanks[0].Speed, 3200);
    EXPECT_EQ(info.MemoryBanks[0].FormFactor, 9);
    EXPECT_EQ(info.MemoryBanks[0].MemType, 0x1A);
    EXPECT_EQ(info.MemoryBanks[1].BankSize, 1024);
    // 1 MB from the KB-granular bank plus 1024 MB gives 1025.
    EXPECT_EQ(info.Memory.TotalMem, 1025U);

    // Rounding to the nearest MB, ties to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
    const std::pair<std::uint16_t, std::uint32_t> rounding[] = {{0x8200, 0}, {0x8600, 2}, {0x8A00, 2}, {0x8C00, 3}};
    for (const auto& [size, mb] : rounding)
        EXPECT_EQ(Parse(Table({MemDevice(size)})).Memory.TotalMem, mb) << size;
}

TEST(SmBiosParser, MemoryModuleSizesAndBankSharing)
{
    // Each of these size bytes is expected to give a bank of size 0 and no total.
    for (const std::uint8_t size : {0x00, 0x7D, 0x7E, 0x7F, 0xFD, 0xFF}) {
        const TSmBiosInfo info = Parse(Table({MemModule(size)}));
        EXPECT_EQ(info.Memory.TotalMem, 0U) << int(size);
        ASSERT_EQ(info.MemoryBanks.size(), 1U);
        EXPECT_EQ(info.MemoryBanks[0].BankSize, 0);
    }
    // Bit 7 (double-bank) is cleared: 0x8A is 2^10 MB.
    EXPECT_EQ(Parse(Table({MemModule(0x8A), MemModule(0x09)})).Memory.TotalMem, 1536U);
    // A size that needs more than 64 bits does not wrap around.
    EXPECT_EQ(Parse(Table({MemModule(0x7C)})).Memory.TotalMem, 0xFFFFFFFFU);

    // Type 6 first creates bank 1; a later type 17 overwrites it; type 17 sums win over type 6.
    TSmBiosInfo info = Parse(Table({MemModule(0x0A), MemDevice(0x0800, "DIMM0")}));
    ASSERT_EQ(info.MemoryBanks.size(), 1U);
    // 0x0800 is 2048 MB from type 17, replacing the 1024 MB of the type 6 entry; the total is
    // 2048, not 3072.
    EXPECT_EQ(info.MemoryBanks[0].BankSize, 2048);
    EXPECT_EQ(info.MemoryBanks[0].Locator, "DIMM0");
    EXPECT_EQ(info.Memory.TotalMem, 2048U);

    // Type 17 first; a later type 6 of the same number leaves the bank alone.
    info = Parse(Table({MemDevice(0x0800, "DIMM0"), MemModule(0x0A), MemModule(0x0B)}));
    // The first 0x0A module maps to bank 1 and is ignored; 0x0B (2^11 = 2048 MB) makes bank 2, yet
    // the total stays at the type 17 sum.
    ASSERT_EQ(info.MemoryBanks.size(), 2U);
    EXPECT_EQ(info.MemoryBanks[0].BankSize, 2048);
    EXPECT_EQ(info.MemoryBanks[0].Locator, "DIMM0");
    EXPECT_EQ(info.MemoryBanks[1].BankNo, 2);
    EXPECT_EQ(info.MemoryBanks[1].BankSize, 2048);
    EXPECT_EQ(info.Memory.TotalMem, 2048U);
}

TEST(SmBiosParser, MemoryArraysAndProcessors)
{
    TStruct a1(16, 0x0F), a2(16, 0x0F);
    // Capacity in KB at offset 7 (8 GB and 4 GB, so 12288 MB together) and slot count at 0x0D (2 +
    // 4 = 6).
    a1.D(7, 8U * 1024 * 1024).W(0x0D, 2);
    a2.D(7, 4U * 1024 * 1024).W(0x0D, 4);
    TStruct cpu1(4, 0x23), cpu2(4, 0x23);
    // Manufacturer is string 1 at offset 7, version is string 2 at 0x10, maximum speed is at 0x14
    // and current speed at 0x16; the expected maximum is 4000 from the first processor even though
    // the second reports 5000.
    cpu1.B(7, 1).B(0x10, 2).W(0x14, 4000).W(0x16, 2400).S("Intel").S("Core i7");
    cpu2.B(7, 1).W(0x14, 5000).W(0x16, 2000).S("AMD");
    const TSmBiosInfo info = Parse(Table({a1, cpu1, a2, cpu2}));
    EXPECT_EQ(info.Memory.MaxMem, 12288U);
    EXPECT_EQ(info.Memory.NumSlots, 6U);
    EXPECT_EQ(info.Processors.MaxSupportedCPU, 4000);
    ASSERT_EQ(info.Processors.CPUs.size(), 2U);
    EXPECT_EQ(info.Processors.CPUs[0].Manufacturer, "Intel");
    EXPECT_EQ(info.Processors.CPUs[0].Model, "Core i7");
    EXPECT_EQ(info.Processors.CPUs[0].Speed, 2400);
    // The second processor never sets offset 0x10, so index 0 gives an empty model.
    EXPECT_EQ(info.Processors.CPUs[1].Model, "");
    EXPECT_EQ(info.Processors.CPUs[1].Speed, 2000);
}

TEST(SmBiosParser, PortConnectorAndTypeNames)
{
    struct TCase {
        std::uint8_t Connector, Type;
        const char* WantConnector;
        const char* WantType;
    };
    // Code 0 gives empty names, while codes past the known ones give "other" and "Other".
    const TCase cases[] = {{0, 0, "", ""},
                           {11, 31, "RJ-45", "Network Port"},
                           {38, 34, "PC-98Full", "Other"},
                           {39, 35, "other", "Other"},
                           {0xFF, 0xFF, "other", "Other"},
                           {15, 16, "PS/2", "USB"}};
    for (const TCase& c : cases) {
        TStruct s(8, 9);
        // The internal name is string 1 at offset 4 and the external name string 2 at offset 6;
        // PortName is expected to be the external one.
        s.B(4, 1).B(6, 2).B(7, c.Connector).B(8, c.Type).S("internal").S("USB 1");
        const TSmBiosInfo info = Parse(Table({s}));
        ASSERT_EQ(info.Ports.size(), 1U);
        EXPECT_EQ(info.Ports[0].Connector, c.WantConnector) << int(c.Connector);
        EXPECT_EQ(info.Ports[0].PortType, c.WantType) << int(c.Type);
        EXPECT_EQ(info.Ports[0].PortName, "USB 1");
    }
}

TEST(SmBiosParser, OnboardDevicesAndOemStrings)
{
    TStruct dev(10, 8);
    // Each device is a byte pair from offset 4: bit 7 means enabled and the low bits give the
    // type, so 0x83 is an enabled VGA and 0x0A a disabled type 10 shown as a number.
    dev.B(4, 0x83).B(5, 1).B(6, 0x0A).B(7, 2).S("Video").S("Other thing");
    TSmBiosInfo info = Parse(Table({dev}));
    ASSERT_EQ(info.OnboardDevices.size(), 2U);
    EXPECT_EQ(info.OnboardDevices[0].DeviceType, "VGA");
    EXPECT_TRUE(info.OnboardDevices[0].Enabled);
    EXPECT_EQ(info.OnboardDevices[0].Description, "Video");
    EXPECT_EQ(info.OnboardDevices[1].DeviceType, "10");
    EXPECT_FALSE(info.OnboardDevices[1].Enabled);

    // Lengths below 6 hold no whole pair; a length of 255 is expected to give 99 devices.
    const std::pair<std::uint8_t, std::size_t> counts[] = {{2, 0}, {3, 0}, {5, 0}, {6, 1}, {255, 99}};
    for (const auto& [length, want] : counts) {
        TStruct s(10, length);
        if (length > 4)
            s.B(4, 0x85);
        EXPECT_EQ(Parse(Table({s})).OnboardDevices.size(), want) << int(length);
    }

    TStruct oem(11, 5);
    oem.B(4, 3).S("one").S("two");
    info = Parse(Table({oem}));
    EXPECT_EQ(info.OemStrings, (std::vector<std::string>{"one", "two", "??"}));
}

TEST(SmBiosParser, StringRules)
{
    const std::string long300(300, 'a');
    TStruct s(3, 0x11);
    s.B(4, 1)
        .B(6, 2)
        .B(7, 3)
        .B(8, 9)
        .S(" \t\x01 Tom & \"Jerry\" <x> \x1F ")
        .S(std::string("Caf\xE9 \xFFok", 8))
        .S(long300);
    TStruct noStrings(3, 0x11);
    noStrings.B(4, 1);
    const TSmBiosInfo info = Parse(Table({s, noStrings}));
    ASSERT_EQ(info.Chassis.size(), 2U);
    EXPECT_EQ(info.Chassis[0].Manufacturer, "Tom &amp; &quot;Jerry&quot; &lt;x&gt;");
    EXPECT_EQ(info.Chassis[0].Version, "Caf\xC3\xA9 ok");
    EXPECT_EQ(info.Chassis[0].Serial, std::string(255, 'a'));
    EXPECT_EQ(info.Chassis[0].AssetTag, "??");
    EXPECT_EQ(info.Chassis[1].Manufacturer, "??");
    EXPECT_EQ(info.Chassis[1].Version, "");

    // An empty string after trimming still holds its number.
    TSmBiosStringSet set = {"", "b"};
    // Index 0 is always empty, index 1 is the empty first string, and 3 is past the two strings.
    EXPECT_EQ(ResolveSmBiosString(set, 0), "");
    EXPECT_EQ(ResolveSmBiosString(set, 1), "");
    EXPECT_EQ(ResolveSmBiosString(set, 2), "b");
    EXPECT_EQ(ResolveSmBiosString(set, 3), "??");
}

TEST(SmBiosParser, WalkIgnoresEndOfTableAndStopsAfter1000Structures)
{
    // A type 127 in the middle does not end the walk, so the enclosure after it is still read.
    TBytes table = Table({Enclosure(3), TStruct(127, 4), Enclosure(10)});
    EXPECT_EQ(Parse(table).Chassis.size(), 2U);

    table.clear();
    for (int i = 0; i < 1001; ++i) {
        const TBytes b = Enclosure(static_cast<std::uint8_t>(i % 200)).Bytes();
        table.insert(table.end(), b.begin(), b.end());
    }
    const TSmBiosInfo info = Parse(table);
    ASSERT_EQ(info.Chassis.size(), 1000U);
    // Of 1001 structures only the first 1000 are read, and the last one kept has type 999 % 200 =
    // 199.
    EXPECT_EQ(info.Chassis.back().ChassisType, 999 % 200);
}

TEST(SmBiosParser, TruncatedStructuresAreDecodedAsFarAsTheyGo)
{
    // Formatted part cut short: the fields that are there count, the rest read as 0, the walk ends.
    TBytes table = Table({Enclosure(9)});
    TBytes cut = MemDevice(0x0400).Bytes();
    // Keeping bytes 0..0x0D keeps the size word at 0x0C and 0x0D but cuts off the form factor and
    // everything after it.
    cut.resize(0x0E); // size word present, strings absent
    table.insert(table.end(), cut.begin(), cut.end());
    TSmBiosInfo info = Parse(table);
    EXPECT_EQ(info.Chassis.size(), 1U);
    ASSERT_EQ(info.MemoryBanks.size(), 1U);
    EXPECT_EQ(info.MemoryBanks[0].BankSize, 1024);
    EXPECT_EQ(info.MemoryBanks[0].Locator, "");

    // A string set that runs off the end: complete strings count, the unterminated one is dropped.
    TStruct s(3, 0x11);
    s.B(4, 1).B(6, 2).S("Maker").S("Unfinished");
    table = s.Bytes();
    // Three bytes cut takes the closing 0 of the set, the terminator and the final 'd', leaving
    // "Unfinishe" with no terminator.
    table.resize(table.size() - 3); // cut inside "Unfinished"
    info = Parse(table);
    ASSERT_EQ(info.Chassis.size(), 1U);
    EXPECT_EQ(info.Chassis[0].Manufacturer, "Maker");
    EXPECT_EQ(info.Chassis[0].Version, "??");

    // A type byte alone, and a length that points past the end.
    EXPECT_NO_THROW(Parse(TBytes{3}));
    // The length 0xFF runs far past these six bytes, yet the chassis type at byte 5 is still read.
    EXPECT_EQ(Parse(TBytes{3, 0xFF, 0, 0, 0, 10}).Chassis.size(), 1U);
    EXPECT_EQ(Parse(TBytes{3, 0xFF, 0, 0, 0, 10}).Chassis[0].ChassisType, 10);
}
