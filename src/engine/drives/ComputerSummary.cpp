// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drives/ComputerSummary.h"

#include "engine/core/TranslationSupport.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// False when aEnd is longer than aText, so compare never gets a start before 0; an empty aEnd
// matches any text.
bool EndsWith(const std::string& aText, std::string_view aEnd)
{
    return aText.size() >= aEnd.size() && aText.compare(aText.size() - aEnd.size(), aEnd.size(), aEnd) == 0;
}

// Linear search of the record's key/value pairs: the first pair whose key equals aKey exactly,
// case included, wins. The pointer points into aInfo and lives only as long as it does.
const std::string* FindSysInfo(const TSmBiosInfo& aInfo, std::string_view aKey)
{
    for (const auto& [key, value] : aInfo.SysInfos)
        if (key == aKey)
            return &value;
    return nullptr;
}

} // namespace

std::string CleanMake(std::string aMake)
{
    // Applied in this order, each step to the result of the one before, so later steps see earlier
    // rewrites: "Hewlett-Packard HP" becomes "HP HP" at the "Hewlett-Packard" step and then "HP"
    // at the last step.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSteps{{
        {" PC ", " "},
        {" inc.", ""},
        {" Inc.", ""},
        {" INC.", ""},
        {"ASUSTeK Computer", "ASUS"},
        {"ASUSTeK COMPUTER", "ASUS"},
        {"HP Compaq", "Compaq"},
        {"Hewlett-Packard", "HP"},
        {"Hewlett Packard", "HP"},
        {"HEWLETT PACKARD", "HP"},
        {"HP HP", "HP"},
    }};
    for (const auto& [find, replace] : kSteps) {
        // Each step's result passes through TrimControls before the next step, so every
        // replacement works on trimmed text.
        aMake = std::string(TrimControls(ReplaceAll(aMake, find, replace)));
    }
    // These suffixes without a dot are cut only at the very end, after all steps: "Example PC"
    // loses 3 characters, "EXAMPLE INC" loses 4. " PC " inside the name was already turned into
    // one space by the first step.
    if (EndsWith(aMake, " PC"))
        aMake.resize(aMake.size() - 3);
    if (EndsWith(aMake, " INC"))
        aMake.resize(aMake.size() - 4);
    return aMake;
}

std::string MemoryLine(const TMemInfo& aMemory)
{
    // Zero means the record does not know the memory. The empty line makes BuildComputerSummary
    // leave the memory line out.
    if (aMemory.TotalMem == 0)
        return {};
    std::string line = std::to_string(aMemory.TotalMem) + " MB RAM";
    // The translated "expandable to" part is added only when the maximum is above the installed
    // amount. TotalMem 8192 with MaxMem 32768 gives "8192 MB RAM expandable to 32768 MB". A MaxMem
    // of 0 or 8192 gives "8192 MB RAM".
    if (aMemory.MaxMem > aMemory.TotalMem)
        line += " " + Translate("expandable to") + " " + std::to_string(aMemory.MaxMem) + " MB";
    return line;
}

TComputerSummary BuildComputerSummary(const TSmBiosInfo& aInfo, const std::string& aComputerName,
                                      const std::string& aOsDescription)
{
    TComputerSummary out;
    // The texts are built even when the record is not Valid; only Visible tells the screen to hide
    // them.
    out.Visible = aInfo.Valid;
    out.IsLaptop = aInfo.IsLaptop;

    out.Title = aComputerName;
    // The maker goes on its own line after the name. Name "desk", maker "ASUSTeK COMPUTER INC."
    // and product "X1" give "desk\nASUS X1".
    if (const std::string* make = FindSysInfo(aInfo, "basemanufacturer"))
        out.Title += "\n" + CleanMake(*make);
    if (const std::string* model = FindSysInfo(aInfo, "baseproduct")) {
        // The space is left out only when nothing came before, so a missing name and maker leave
        // the bare product.
        if (!out.Title.empty())
            out.Title += " ";
        out.Title += *model;
    }

    out.Summary = aOsDescription;
    // The OS description is both the first summary line and the first candidate for the widest
    // line.
    out.WidestLine = aOsDescription;
    const auto addLine = [&out](const std::string& aLine) {
        out.Summary += "\n" + aLine;
        // Only a strictly greater count replaces the widest line, so among equals the earliest
        // line stays.
        if (CountUtf8Chars(aLine) > CountUtf8Chars(out.WidestLine)) // characters, not bytes
            out.WidestLine = aLine;
    };
    // Only the first processor with a model name gives a line; the others are skipped even when
    // their models differ.
    for (const TCPU& cpu : aInfo.Processors.CPUs) {
        if (!cpu.Model.empty()) {
            addLine(cpu.Model);
            break;
        }
    }
    if (const std::string memory = MemoryLine(aInfo.Memory); !memory.empty())
        addLine(memory);
    return out;
}
