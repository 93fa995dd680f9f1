// SPDX-License-Identifier: GPL-3.0-or-later
// A generated folder tree wide and deep enough that its walk is still running when a test stops
// it right after the start (aFanOut^1 + ... + aFanOut^aDepth folders, one small file in each), in
// place of a walk of a system folder whose size differs from machine to machine.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

inline void MakeWideTree(const std::string& aRoot, int aFanOut = 16, int aDepth = 3)
{
    ::mkdir(aRoot.c_str(), 0755);
    if (const int fd = ::open((aRoot + "/file").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd >= 0) {
        [[maybe_unused]] const ssize_t w = ::write(fd, "data", 4);
        ::close(fd);
    }
    if (aDepth == 0)
        return;
    for (int i = 0; i < aFanOut; ++i)
        MakeWideTree(aRoot + "/d" + std::to_string(i), aFanOut, aDepth - 1);
}

} // namespace testsupport
