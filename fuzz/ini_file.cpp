// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file may have been edited by hand or damaged: parse it, set the language, and check
// that what is written reads back the same and keeps its shape when written again.
#include "engine/core/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(aData), aSize);

    TIniFile ini;
    ini.Parse(bytes);
    const auto before = ini.ReadString("Preferences", "Language");
    const auto other = ini.ReadString("Window", "Left");

    ini.WriteString("Preferences", "Language", "de");
    if (ini.ReadString("Preferences", "Language") != "de")
        std::abort();
    if (ini.ReadString("Window", "Left") != other)
        std::abort(); // writing one key changes no other
    const std::string written = ini.Serialize();
    if (!written.starts_with("\xEF\xBB\xBF") || (written.size() > 3 && !written.ends_with("\r\n")))
        std::abort();

    TIniFile again;
    again.Parse(written);
    if (again.ReadString("Preferences", "Language") != "de" || again.ReadString("Window", "Left") != other)
        std::abort();
    if (again.Serialize() != written)
        std::abort(); // saving twice gives the same file
    (void)before;
    return 0;
}
