// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary home folder for the known-folder tests ($HOME and the user-dirs file point into it),
// an alarm over the whole program, a byte-for-byte picture of a tree, and running a case in a
// forked child (as root with a private mount namespace, or as the unprivileged user "nobody").
#pragma once

#include "platform/linux/UserDirs.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace foldertest {

namespace fs = std::filesystem;
using testsupport::RunInChild;

// A test program that moves files runs under an alarm: a move that wandered off ends the program.
class TAlarmEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::alarm(120); }
};
inline const auto* const kAlarm = ::testing::AddGlobalTestEnvironment(new TAlarmEnvironment);

class KnownFoldersHome : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(FHome + "/.config"); }

    testsupport::TTempFolder FTemp{"qrv-home"};
    std::string FHome = FTemp.Path();
    testsupport::TScopedEnv FHomeEnv{"HOME", FHome};
    testsupport::TScopedEnv FConfigEnv{"XDG_CONFIG_HOME", std::nullopt};

    std::string Config() const { return FHome + "/.config/user-dirs.dirs"; }
    std::string H(const std::string& aRelative) const { return FHome + "/" + aRelative; }
    void Write(const std::string& aPath, const std::string& aText) const
    {
        fs::create_directories(fs::path(aPath).parent_path());
        std::ofstream(aPath, std::ios::binary) << aText;
    }
    static std::string Read(const std::string& aPath)
    {
        std::ifstream in(aPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string PathOf(const std::string& aGuid) const
    {
        return UserDirPath(ParseUserDirs(Read(Config()), FHome), aGuid);
    }
};

inline std::string Octal(unsigned aMode)
{
    std::ostringstream out;
    out << std::oct << aMode;
    return out.str();
}

// Every entry below aPath (links not followed) with its kind and its bytes, link target or mode.
inline void Snapshot(const std::string& aPath, const std::string& aRelative, std::map<std::string, std::string>& aOut)
{
    struct stat st {};
    if (::lstat(aPath.c_str(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(aPath.c_str(), target.data(), target.size());
        aOut[aRelative] = "link:" + std::string(target.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        aOut[aRelative + "/"] = "dir " + Octal(st.st_mode & 07777);
        const int fd = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        for (const std::string& name : testsupport::ListNames(fd))
            Snapshot(aPath + "/" + name, aRelative + "/" + name, aOut);
        ::close(fd);
    } else {
        std::ifstream in(aPath, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        aOut[aRelative] = "file " + Octal(st.st_mode & 07777) + ":" + bytes.str();
    }
}

inline std::map<std::string, std::string> Snapshot(const std::string& aPath)
{
    std::map<std::string, std::string> out;
    Snapshot(aPath, "", out);
    return out;
}

// What differs between two snapshots, one entry a line; "" when they are equal.
inline std::string Differences(const std::map<std::string, std::string>& aBefore,
                               const std::map<std::string, std::string>& aAfter)
{
    std::string out;
    for (const auto& [path, what] : aBefore) {
        const auto it = aAfter.find(path);
        if (it == aAfter.end())
            out += "gone: " + path + "\n";
        else if (it->second != what)
            out += "changed: " + path + "\n";
    }
    for (const auto& [path, what] : aAfter)
        if (aBefore.count(path) == 0)
            out += "new: " + path + "\n";
    return out;
}

// In a child: a mount namespace of its own, so that its mounts vanish with it.
inline bool PrivateMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a child: becomes the unprivileged user "nobody" (65534).
inline bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0;
}

// Gives aPath and everything below it to "nobody".
inline void GiveToNobody(const std::string& aPath)
{
    for (const auto& [relative, what] : Snapshot(aPath)) {
        std::string path = aPath + relative;
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        ::lchown(path.c_str(), 65534, 65534);
    }
}

} // namespace foldertest
