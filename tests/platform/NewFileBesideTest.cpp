// SPDX-License-Identifier: GPL-3.0-or-later
// A new file beside its target (Linux backend): put in place in one step, gone when not, and a
// short name it may have is removed by SIGINT, SIGTERM and SIGHUP, while that name is still it.
#include "platform/NewFileBeside.h"
#include "platform/linux/RemoveOnSignal.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

std::vector<std::string> Names(const TTempFolder& aFolder)
{
    const int folder = ::open(aFolder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names = testsupport::ListNames(folder);
    ::close(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs aChild in a forked process with the three signals at their defaults; its wait status.
template <typename TChild>
int InChild(TChild aChild)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        ::_exit(aChild());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Holds aName in aFolderFd for removal, as the file it is now.
int Hold(int aFolderFd, const std::string& aPath, const std::string& aName)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 ? HoldForRemovalOnSignal(aFolderFd, aName, st.st_dev, st.st_ino) : -2;
}

// Each signal removes the names held, leaves a name given up or taken over by another file, and
// ends the process as that signal does.
TEST(RemoveOnSignal, EachSignalRemovesWhatIsStillHeld)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TTempFolder temp("quarvel-signal");
        for (const char* name : {"held", "released", "taken-over", "other"})
            WriteFile(temp / name, name);
        const int status = InChild([&temp, signal] {
            if (Hold(temp.Fd(), temp / "held", "held") < 0 || Hold(temp.Fd(), temp / "taken-over", "taken-over") < 0)
                return 1;
            const int released = Hold(temp.Fd(), temp / "released", "released");
            if (released < 0)
                return 1;
            ReleaseRemovalOnSignal(released);
            if (::rename((temp / "other").c_str(), (temp / "taken-over").c_str()) != 0)
                return 1;
            ::raise(signal);
            return 2;
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(Names(temp), (std::vector<std::string>{"released", "taken-over"}));
        EXPECT_EQ(ReadFile(temp / "taken-over"), "other");
    }
}

// A signal the program ignores (as under nohup) stays ignored, and removes nothing.
TEST(RemoveOnSignal, AnIgnoredSignalStaysIgnored)
{
    TTempFolder temp("quarvel-signal");
    WriteFile(temp / "held", "held");
    const int status = InChild([&temp] {
        std::signal(SIGHUP, SIG_IGN);
        if (Hold(temp.Fd(), temp / "held", "held") < 0)
            return 1;
        ::raise(SIGHUP);
        return 0;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Names(temp), std::vector<std::string>{"held"});
}

// Written, then put in place: over a file it replaces the bytes and leaves no other name; not put
// in place it leaves the folder as it was.
TEST(NewFileBeside, PutsItselfInPlaceOrLeavesNothing)
{
    TTempFolder temp("quarvel-new-file");
    WriteFile(temp / "old", "old");
    for (const char* target : {"old", "new"}) {
        for (const bool put : {false, true}) {
            SCOPED_TRACE(std::string(target) + (put ? " put" : " dropped"));
            const std::vector<std::string> before = Names(temp);
            const std::string previous = ReadFile(temp / target);
            {
                TFileError error;
                const std::unique_ptr<TNewFileBeside> file = TNewFileBeside::Create(temp / target, error);
                ASSERT_TRUE(file) << error.Text();
                ASSERT_EQ(::write(static_cast<int>(file->Handle()), "fresh", 5), 5);
                if (put) {
                    EXPECT_FALSE(file->PutInPlace());
                }
            }
            EXPECT_EQ(ReadFile(temp / target), put ? "fresh" : previous);
            std::vector<std::string> expected = before;
            if (put && std::find(expected.begin(), expected.end(), target) == expected.end())
                expected.emplace_back(target);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(temp), expected);
        }
    }
    TFileError error;
    EXPECT_FALSE(TNewFileBeside::Create(temp / "missing/file", error));
    EXPECT_EQ(error.Code, ENOENT);
    EXPECT_EQ(error.Path, temp / "missing");
}

// Where no unnamed file can be given a name (no /proc; root only, in a private mount namespace)
// the file has a short hidden name: it is put in place the same way, and SIGTERM removes it.
TEST(NewFileBeside, TheNamedFileWorksAndGoesWithASignal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs root";
    TTempFolder temp("quarvel-new-file");
    WriteFile(temp / "old", "old");
    const auto withoutProc = [] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") == 0;
    };
    const int put = InChild([&temp, &withoutProc] {
        TFileError error;
        const std::unique_ptr<TNewFileBeside> file =
            withoutProc() ? TNewFileBeside::Create(temp / "old", error) : nullptr;
        if (!file || !file->Named() || ::write(static_cast<int>(file->Handle()), "fresh", 5) != 5)
            return 1;
        return file->PutInPlace() ? 2 : 0;
    });
    EXPECT_TRUE(WIFEXITED(put) && WEXITSTATUS(put) == 0) << put;
    EXPECT_EQ(ReadFile(temp / "old"), "fresh");
    EXPECT_EQ(Names(temp), std::vector<std::string>{"old"});
    const int killed = InChild([&temp, &withoutProc] {
        TFileError error;
        const std::unique_ptr<TNewFileBeside> file =
            withoutProc() ? TNewFileBeside::Create(temp / "old", error) : nullptr;
        if (!file || !file->Named())
            return 1;
        ::raise(SIGTERM);
        return 2;
    });
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGTERM) << killed;
    EXPECT_EQ(Names(temp), std::vector<std::string>{"old"});
}

} // namespace
