// SPDX-License-Identifier: GPL-3.0-or-later
// A byte-for-byte picture of a tree, for comparing it before and after: every entry below a folder
// (links not followed) with its kind and its bytes or link target, and its permission bits when
// asked for. Keys are relative to the folder: "/" for the folder itself, "/sub/" for a folder below
// it, "/sub/name" for anything else.
#pragma once

#include "support/TempFolder.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

using TSnapshot = std::map<std::string, std::string>;

// Whether a snapshot records the permission bits of folders and files ("dir 755", "file 644:bytes")
// or only their kind ("dir", "file:bytes").
enum class TSnapshotModes { smLeftOut, smRecorded };

namespace detail {

inline std::string OctalMode(mode_t aMode)
{
    std::ostringstream out;
    out << std::oct << (aMode & 07777);
    return out.str();
}

inline void AddToSnapshot(const std::string& aPath, const std::string& aRelative, TSnapshotModes aModes,
                          TSnapshot& aOut)
{
    struct stat st {};
    if (::lstat(aPath.c_str(), &st) != 0)
        return;
    const std::string mode = aModes == TSnapshotModes::smRecorded ? " " + OctalMode(st.st_mode) : "";
    if (S_ISLNK(st.st_mode)) {
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(aPath.c_str(), target.data(), target.size());
        aOut[aRelative] = "link:" + std::string(target.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        aOut[aRelative + "/"] = "dir" + mode;
        const int fd = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        for (const std::string& name : ListNames(fd))
            AddToSnapshot(aPath + "/" + name, aRelative + "/" + name, aModes, aOut);
        ::close(fd);
    } else {
        std::ifstream in(aPath, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        aOut[aRelative] = "file" + mode + ":" + bytes.str();
    }
}

} // namespace detail

// The picture of the tree at aPath; empty when nothing is there.
inline TSnapshot Snapshot(const std::string& aPath, TSnapshotModes aModes = TSnapshotModes::smLeftOut)
{
    TSnapshot out;
    detail::AddToSnapshot(aPath, "", aModes, out);
    return out;
}

} // namespace testsupport
