// SPDX-License-Identifier: GPL-3.0-or-later
// The mount-table parser and the drive selection on any text.
#include "platform/linux/MountTable.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string text(reinterpret_cast<const char*>(aData), aSize);
    const std::vector<TMountEntry> entries = ParseMountInfo(text);
    TMountProbe probe;
    // The probe decides by number and length alone: an odd minor number counts as removable, and a
    // path whose length is not a multiple of 3 counts as a folder, so varied inputs reach both
    // sides of each test without touching the disk.
    probe.IsRemovable = [](const TMountEntry& e) { return (e.Minor & 1U) != 0; };
    probe.IsDirectory = [](const std::string& p) { return p.size() % 3 != 0; };
    // Each selected mount is looked up again through a path below it, and the root once more.
    for (const TDriveMount& d : SelectDriveMounts(entries, probe))
        (void)FindMountOf(entries, d.Entry.MountPoint + "/x");
    (void)FindMountOf(entries, "/");
    return 0;
}
