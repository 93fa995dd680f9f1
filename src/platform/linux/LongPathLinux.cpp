// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/LongPath.h"

#include "platform/linux/PosixPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string AddLongPathPrefix(std::string_view aPath) { return std::string(aPath); }
std::string RemoveLongPathPrefix(std::string_view aPath) { return std::string(aPath); }

bool IsReparsePoint(const std::string& aPath)
{
    TParentDir parent = OpenParentDir(aPath);
    if (!parent.Valid())
        return false;
    struct stat st {};
    if (fstatat(parent.Fd(), parent.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    if (!S_ISDIR(st.st_mode) || parent.Name() == "/")
        return false;
    // A directory on another device than the folder that lists it is a mount point.
    struct stat up {};
    if (fstat(parent.Fd(), &up) != 0)
        return false;
    return up.st_dev != st.st_dev;
}

void DisableFsRedirection() {}
void RestoreFsRedirection() {}
