// SPDX-License-Identifier: GPL-3.0-or-later
// Drives on Linux: the mounts of /proc/self/mountinfo that a user would call a drive.
#include "platform/Drives.h"
#include "platform/FileUtil.h"
#include "platform/PathUtil.h"
#include "platform/linux/MountTable.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Far beyond any real table; a bigger one is not read.
constexpr std::size_t kMountInfoLimit = 64U << 20;

} // namespace

std::vector<TDriveInfo> ListDrives(std::string& aError)
{
    aError.clear();
    std::vector<TDriveInfo> drives;
    try {
        std::string table;
        if (const TFileError e = ReadSmallFile("/proc/self/mountinfo", table, kMountInfoLimit)) {
            aError = e.Text();
            return drives;
        }
        const std::vector<TMountEntry> entries = ParseMountInfo(table);
        const TDriveFacts facts = SystemDriveFacts();
        for (const TDriveMount& m : SelectDriveMounts(entries, SystemMountProbe())) {
            TDriveInfo info = DescribeMount(m.Entry, m.Kind, facts);
            if (info.TotalSpace > 0)
                drives.push_back(std::move(info));
        }
    } catch (const std::exception& e) {
        // A table that cannot be read or described gives no drives.
        aError = e.what();
        drives.clear();
    }
    return drives;
}

TDriveInfo FindDrive(const std::string& aPath)
{
    try {
        if (aPath.empty())
            return {};
        std::string path = LexicalAbsolutePath(aPath);
        // Links lead to the drive that really holds the folder.
        if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(aPath.c_str(), nullptr), &std::free); real)
            path = real.get();
        if (path.empty())
            return {};
        std::string table;
        if (ReadSmallFile("/proc/self/mountinfo", table, kMountInfoLimit))
            return {};
        const std::vector<TMountEntry> entries = ParseMountInfo(table);
        const TMountEntry* mount = FindMountOf(entries, path);
        if (mount == nullptr)
            return {};
        const TMountProbe probe = SystemMountProbe();
        const bool removable = mount->Source.rfind("/dev/", 0) == 0 && probe.IsRemovable(*mount);
        return DescribeMount(*mount, ClassifyMount(*mount, removable), SystemDriveFacts());
    } catch (const std::exception&) {
        return {}; // no memory for the table: the path's drive cannot be described
    }
}
