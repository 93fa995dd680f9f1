// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary home folder for the known-folder tests ($HOME and the user-dirs file point into it),
// an alarm over the whole program, a byte-for-byte picture of a tree, and running a case in a
// forked child (as root with a private mount namespace, or as the unprivileged user "nobody").
#pragma once

#include "platform/linux/UserDirs.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/TestAlarm.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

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

// A move keeps permission bits: the folder tests' pictures of a tree hold them.
inline testsupport::TSnapshot Snapshot(const std::string& aPath)
{
    return testsupport::Snapshot(aPath, testsupport::TSnapshotModes::smRecorded);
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
