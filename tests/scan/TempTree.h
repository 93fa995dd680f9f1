// SPDX-License-Identifier: GPL-3.0-or-later
// Small fixtures for scanner tests: a temporary folder removed with everything in it (paths of any
// length, through descriptors), helpers that build entries relative to it, and a deliberately
// plain reference scan that adds every counted file to each folder above it.
#pragma once

#include "engine/scan/Scanner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failures for lists of biggest files (found by argument-dependent lookup).
inline void PrintTo(const TLargeFile& aFile, std::ostream* aOut) { *aOut << aFile.Size << " " << aFile.Path; }

namespace scantest {

using testsupport::ListNames;
using testsupport::TTempFolder;

// Folder key -> total, ordered, so that a failing comparison prints readably.
using TFolderList = std::map<std::string, std::int64_t>;

// Every total of a scan result, through the enumeration that callers use.
inline TFolderList ToMap(const TFolderTree& aFolders)
{
    TFolderList list;
    aFolders.VisitFolders([&list, &aFolders](std::string_view aKey, std::int64_t aTotal) {
        EXPECT_TRUE(list.emplace(std::string(aKey), aTotal).second) << "key visited twice: " << aKey;
        EXPECT_EQ(aFolders.FolderSize(aKey), aTotal) << "look-up disagrees with the enumeration: " << aKey;
    });
    EXPECT_EQ(list.size(), aFolders.FolderCount());
    return list;
}

// Detaches the mount on FPath (if one was made) when the test leaves its scope.
struct TUnmount {
    std::string FPath;
    TUnmount() = default;
    explicit TUnmount(std::string aPath) : FPath(std::move(aPath)) {}
    TUnmount(const TUnmount&) = delete;
    TUnmount& operator=(const TUnmount&) = delete;
    ~TUnmount()
    {
        if (!FPath.empty())
            ::umount2(FPath.c_str(), MNT_DETACH);
    }
};

// A memory file system mounted on aPath when the tests run as root (and may mount); empty when not.
inline std::string MountMemory(const std::string& aPath, const char* aSize)
{
    const std::string options = std::string("size=") + aSize;
    if (::geteuid() == 0 && ::mount("quarvel-test", aPath.c_str(), "tmpfs", 0, options.c_str()) == 0)
        return aPath;
    return {};
}

// Folder aName in aDir (created if missing), opened.
inline int MakeDirAt(int aDir, const std::string& aName)
{
    if (::mkdirat(aDir, aName.c_str(), 0755) != 0 && errno != EEXIST)
        ADD_FAILURE() << "mkdirat " << aName << ": " << std::strerror(errno);
    return ::openat(aDir, aName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A sparse file of aSize bytes.
inline void MakeFileAt(int aDir, const std::string& aName, std::int64_t aSize)
{
    const int fd = ::openat(aDir, aName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << aName << ": " << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, aSize), 0);
    ::close(fd);
}

// Relative path "a/b/c" below aRoot, folders created as needed; returns the deepest one opened.
inline int MakeDirs(int aRoot, const std::string& aRelative)
{
    int current = ::dup(aRoot);
    std::size_t pos = 0;
    while (pos < aRelative.size()) {
        std::size_t slash = aRelative.find('/', pos);
        if (slash == std::string::npos)
            slash = aRelative.size();
        const int next = MakeDirAt(current, aRelative.substr(pos, slash - pos));
        ::close(current);
        current = next;
        pos = slash + 1;
    }
    return current;
}

inline void MakeFile(int aRoot, const std::string& aRelative, std::int64_t aSize)
{
    const std::size_t slash = aRelative.rfind('/');
    if (slash == std::string::npos) {
        MakeFileAt(aRoot, aRelative, aSize);
        return;
    }
    const int dir = MakeDirs(aRoot, aRelative.substr(0, slash));
    MakeFileAt(dir, aRelative.substr(slash + 1), aSize);
    ::close(dir);
}

// The straightforward definition, one file at a time: every counted file adds its size to the
// key of its folder and of every folder above it, up to the folder that is the root of its file
// system (checked with st_dev by plain path stat, unlike the scanner). It also collects every
// counted regular file (Files), for the biggest-files list.
class TReferenceScan {
public:
    // The aKeep biggest counted files of the last Scan, biggest first, equal sizes nearer the start
    // first, then by path.
    std::vector<TLargeFile> Largest(std::size_t aKeep) const
    {
        std::vector<TLargeFile> files = FFiles;
        const auto depth = [](const TLargeFile& aFile) {
            return std::count(aFile.Path.begin(), aFile.Path.end(), '/');
        };
        std::sort(files.begin(), files.end(), [&depth](const TLargeFile& a, const TLargeFile& b) {
            if (a.Size != b.Size)
                return a.Size > b.Size;
            return depth(a) != depth(b) ? depth(a) < depth(b) : a.Path < b.Path;
        });
        files.resize(std::min(aKeep, files.size()));
        return files;
    }

    TFolderList Scan(const std::string& aStartKey, std::int64_t aLimit)
    {
        FLimit = aLimit;
        FList.clear();
        FChain.clear();
        FFiles.clear();
        std::string key = aStartKey;
        struct stat start {};
        if (::lstat(key.c_str(), &start) != 0 || !S_ISDIR(start.st_mode))
            return FList;
        FDevice = start.st_dev;
        // Folders above the start on the same device, lexically.
        std::vector<std::string> above;
        while (key != "/") {
            std::string parent = key.substr(0, key.rfind('/'));
            if (parent.empty())
                parent = "/";
            struct stat st {};
            if (::stat(parent.c_str(), &st) != 0 || st.st_dev != FDevice)
                break;
            above.push_back(parent);
            key = parent;
        }
        FChain.assign(above.rbegin(), above.rend());
        const int fd = ::open(aStartKey.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            Walk(fd, aStartKey);
            ::close(fd);
        }
        return FList;
    }

private:
    void Walk(int aDir, const std::string& aKey)
    {
        FChain.push_back(aKey);
        for (const std::string& name : ListNames(aDir)) {
            struct stat st {};
            if (::fstatat(aDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != FDevice)
                    continue;
                const int sub = ::openat(aDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    Walk(sub, aKey == "/" ? "/" + name : aKey + "/" + name);
                    ::close(sub);
                }
                continue;
            }
            const std::int64_t size = S_ISREG(st.st_mode) ? st.st_size : 0;
            if (size > FLimit)
                for (const std::string& key : FChain)
                    FList[key] += size;
            if (size > FLimit && S_ISREG(st.st_mode))
                FFiles.push_back({aKey == "/" ? "/" + name : aKey + "/" + name, size});
        }
        FChain.pop_back();
    }

    std::int64_t FLimit = 0;
    dev_t FDevice = 0;
    std::vector<std::string> FChain;
    TFolderList FList;
    std::vector<TLargeFile> FFiles;
};

// Scans aPath to the end and returns the map; fails the test if the scan does not finish.
inline TFolderList ScanToEnd(const std::string& aPath, std::int64_t aLimit)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, aLimit);
    EXPECT_TRUE(scanner->Wait()) << aPath;
    EXPECT_TRUE(scanner->ScanDone());
    return ToMap(scanner->Folders());
}

inline const TFolderList& Sorted(const TFolderList& aList) { return aList; }

} // namespace scantest
