// SPDX-License-Identifier: GPL-3.0-or-later
// Drives on Linux: the mounts of /proc/self/mountinfo that a user would call a drive.
#include "platform/Drives.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/PosixPath.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::string ReadMountInfo()
{
    std::string text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > (64U << 20))
            break;
    }
    ::close(fd);
    return text;
}

// aPath made absolute with "." and ".." and doubled separators removed, without touching the disk.
std::string LexicalAbsolute(const std::string& aPath)
{
    std::string full = aPath;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return {};
        full = std::string(cwd) + "/" + full;
    }
    return LexicalCleanPath(full);
}

} // namespace

std::vector<TDriveInfo> ListDrives(std::string& aError)
{
    aError.clear();
    std::vector<TDriveInfo> drives;
    try {
        const std::vector<TMountEntry> entries = ParseMountInfo(ReadMountInfo());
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
        std::string path = LexicalAbsolute(aPath);
        // Links lead to the drive that really holds the folder.
        if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(aPath.c_str(), nullptr), &std::free); real)
            path = real.get();
        if (path.empty())
            return {};
        const std::vector<TMountEntry> entries = ParseMountInfo(ReadMountInfo());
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
