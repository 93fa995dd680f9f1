// SPDX-License-Identifier: GPL-3.0-or-later
// The computer summary's texts: make cleaning, title, operating-system, processor and memory lines.
#include "engine/drives/ComputerSummary.h"

#include <gtest/gtest.h>

namespace {

struct TMakeCase {
    const char* In;
    const char* Out;
};

class CleanMakeTest : public ::testing::TestWithParam<TMakeCase> {};

TEST_P(CleanMakeTest, GivesTheShortName) { EXPECT_EQ(CleanMake(GetParam().In), GetParam().Out); }

INSTANTIATE_TEST_SUITE_P(
    Makes, CleanMakeTest,
    ::testing::Values(
        // every rule of the table, once
        TMakeCase{"Acme PC Systems", "Acme Systems"}, TMakeCase{"Foo inc.", "Foo"}, TMakeCase{"Dell Inc.", "Dell"},
        TMakeCase{"INTEL INC.", "INTEL"}, TMakeCase{"ASUSTeK Computer Inc.", "ASUS"},
        TMakeCase{"ASUSTeK COMPUTER INC.", "ASUS"}, TMakeCase{"HP Compaq", "Compaq"},
        TMakeCase{"Hewlett-Packard", "HP"}, TMakeCase{"Hewlett Packard", "HP"}, TMakeCase{"HEWLETT PACKARD", "HP"},
        TMakeCase{"Hewlett-Packard HP", "HP"},
        // endings, and what is left alone
        TMakeCase{"Micro-Star PC", "Micro-Star"}, TMakeCase{"Gigabyte INC", "Gigabyte"},
        TMakeCase{"Foo INC PC", "Foo"}, // the PC ending goes first, then the INC ending
        TMakeCase{"Foo PC INC", "Foo"}, // " PC " inside the text, then the INC ending
        TMakeCase{"LENOVO", "LENOVO"}, TMakeCase{"Dell INC.x", "Dellx"}, // every occurrence goes, not only at the end
        TMakeCase{"hewlett-packard", "hewlett-packard"},                 // case-sensitive
        TMakeCase{"  \tMSI \r\n", "MSI"},                                // blanks and control characters trimmed
        TMakeCase{"", ""}, TMakeCase{"PC", "PC"}, TMakeCase{" PC", "PC"})); // trimmed before the ending is looked at

TSmBiosInfo SampleInfo()
{
    TSmBiosInfo info;
    info.Valid = true;
    info.SysInfos = {{"manufacturer", "ignored"},
                     {"basemanufacturer", "ASUSTeK COMPUTER INC."},
                     {"baseproduct", "PRIME B450M-A"},
                     {"basemanufacturer", "second, ignored"}};
    info.Processors.CPUs = {{"AMD", "", 0}, {"AMD", "AMD Ryzen 5 3600 6-Core Processor", 3600}};
    info.Memory.TotalMem = 8192;
    info.Memory.MaxMem = 32768;
    return info;
}

TEST(ComputerSummary, FullRecordGivesTitleAndThreeSummaryLines)
{
    const TComputerSummary s =
        BuildComputerSummary(SampleInfo(), "ann-pc", "Debian 12 (Version 6.1, Build 0, 64-bit Edition)");
    EXPECT_TRUE(s.Visible);
    EXPECT_FALSE(s.IsLaptop);
    EXPECT_EQ(s.Title, "ann-pc\nASUS PRIME B450M-A");
    EXPECT_EQ(s.Summary,
              "Debian 12 (Version 6.1, Build 0, 64-bit Edition)\n"
              "AMD Ryzen 5 3600 6-Core Processor\n"
              "8192 MB RAM expandable to 32768 MB");
    EXPECT_EQ(s.WidestLine, "Debian 12 (Version 6.1, Build 0, 64-bit Edition)");
}

TEST(ComputerSummary, WidestLineCountsCharactersNotBytes)
{
    TSmBiosInfo info = SampleInfo();
    info.Memory = {};
    // 10 characters in 20 bytes: shorter than the 12-character system line.
    info.Processors.CPUs = {
        {"", "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x86\xD0\xB5\xD1\x81\xD1\x81\xD0\xBE\xD1\x80\xD1\x8B", 0}};
    EXPECT_EQ(BuildComputerSummary(info, "x", "Linux (1234)").WidestLine, "Linux (1234)");
    info.Processors.CPUs[0].Model = "Processor 1234";
    EXPECT_EQ(BuildComputerSummary(info, "x", "Linux (1234)").WidestLine, "Processor 1234");
}

TEST(ComputerSummary, MissingFactsLeaveTheirLinesOut)
{
    TSmBiosInfo info;
    info.Processors.CPUs = {{"x", "", 0}};
    const TComputerSummary s = BuildComputerSummary(info, "box", "OS line");
    EXPECT_FALSE(s.Visible);
    EXPECT_EQ(s.Title, "box");
    EXPECT_EQ(s.Summary, "OS line");
    EXPECT_EQ(s.WidestLine, "OS line");
}

TEST(ComputerSummary, ModelWithoutNameOrMake)
{
    TSmBiosInfo info;
    info.SysInfos = {{"baseproduct", "X570"}};
    EXPECT_EQ(BuildComputerSummary(info, "", "OS").Title, "X570");
    EXPECT_EQ(BuildComputerSummary(info, "host", "OS").Title, "host X570");
}

TEST(ComputerSummary, LaptopFlagIsPassedWhetherOrNotValid)
{
    TSmBiosInfo info;
    info.IsLaptop = true;
    const TComputerSummary s = BuildComputerSummary(info, "", "");
    EXPECT_TRUE(s.IsLaptop);
    EXPECT_FALSE(s.Visible);
}

TEST(ComputerSummary, MemoryLine)
{
    EXPECT_EQ(MemoryLine({32768, 4, 8192}), "8192 MB RAM expandable to 32768 MB");
    EXPECT_EQ(MemoryLine({8192, 2, 8192}), "8192 MB RAM");
    EXPECT_EQ(MemoryLine({4096, 2, 8192}), "8192 MB RAM"); // a smaller maximum is not shown
    EXPECT_EQ(MemoryLine({65536, 4, 0}), "");              // unknown installed memory: no line
    EXPECT_EQ(MemoryLine({4294967295u, 0, 4294967294u}), "4294967294 MB RAM expandable to 4294967295 MB");
}

} // namespace
