// SPDX-License-Identifier: GPL-3.0-or-later
// The SMBIOS decoder on any bytes: it may decode nonsense, never read outside the input.
#include "engine/drives/SmBiosInfo.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    // A copy of exactly aSize bytes, so that a read past the end is caught by the sanitizer.
    std::vector<std::uint8_t> bytes(aData, aData + aSize);
    TSmBiosInfo info;
    ParseSmBiosTable(std::span<const std::uint8_t>(bytes.data(), bytes.size()), info);
    return 0;
}
