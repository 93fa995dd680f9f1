// SPDX-License-Identifier: GPL-3.0-or-later
// Paths of any length on Linux: resolve a path's parent one component at a time with openat, so
// that no system call ever sees more than one name and PATH_MAX does not apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TFd {
public:
    TFd() = default;
    explicit TFd(int aFd) : FFd(aFd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& aOther) noexcept : FFd(aOther.Release()) {}
    TFd& operator=(TFd&& aOther) noexcept;
    ~TFd();
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release()
    {
        int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd = -1;
};

// An open parent directory and the last component of a path ("/" for the root itself, whose
// parent is the root). Relative paths start at the current directory.
class TParentDir {
public:
    bool Valid() const { return FDir.Valid(); }
    int Fd() const { return FDir.Get(); }
    const std::string& Name() const { return FName; }

private:
    friend TParentDir OpenParentDir(const std::string& aPath);
    TFd FDir;
    std::string FName;
};

// Symbolic links in the leading components are followed, as ordinary path resolution does.
TParentDir OpenParentDir(const std::string& aPath);

// Opens a directory of any path length (O_DIRECTORY | O_CLOEXEC, plus aExtraFlags such as O_NOFOLLOW
// for the last component). Returns an invalid TFd on failure, with errno set.
TFd OpenDirectory(const std::string& aPath, int aExtraFlags = 0);

// The names of a path between its separators, without empty ones ("a//b/" has two).
std::vector<std::string> SplitPath(std::string_view aPath);
