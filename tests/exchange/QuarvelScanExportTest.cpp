// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan --export run as a real process: a FILE that cannot be written is refused before
// the walk, SIGINT, SIGTERM and SIGHUP during an export leave nothing behind, and a record that
// no scratch file could take is told even with --quiet.
#include "support/FolderOpens.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

const std::string kProgram = std::string(QUARVEL_BIN_DIR) + "/quarvel-scan";

// Starts quarvel-scan with aArgs, its output and errors going to files in aTemp; aEnv is added to
// the environment; aAsNobody (when the tests run as root) runs it as "nobody". The signals it is
// sent start at their defaults, whatever the test runner left.
pid_t Start(const TTempFolder& aTemp, std::vector<std::string> aArgs, const std::vector<std::string>& aEnv = {},
            bool aAsNobody = false)
{
    aArgs.insert(aArgs.begin(), kProgram);
    std::vector<char*> argv;
    for (std::string& arg : aArgs)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(aEnv);
    for (char** at = environ; *at != nullptr; ++at)
        env.emplace_back(*at);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int out = ::open((aTemp / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open((aTemp / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(120);
        if (aAsNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(121);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        ::execve(kProgram.c_str(), argv.data(), envp.data());
        ::_exit(122);
    }
    ::close(out);
    ::close(err);
    return pid;
}

// Waits for aPid at most about a minute (then kills it): its wait status, or -1.
int WaitBounded(pid_t aPid)
{
    for (int tries = 0; tries < 60000; ++tries) {
        int status = 0;
        const pid_t got = ::waitpid(aPid, &status, WNOHANG);
        if (got == aPid)
            return status;
        if (got < 0)
            return -1;
        ::usleep(1000);
    }
    ::kill(aPid, SIGKILL);
    ::waitpid(aPid, nullptr, 0);
    ADD_FAILURE() << "quarvel-scan did not end";
    return -1;
}

struct TRun {
    int Status = -1; // the exit code; -1 when it did not exit
    std::string Out;
    std::string Err;
};

TRun RunScan(const TTempFolder& aTemp, std::vector<std::string> aArgs, const std::vector<std::string>& aEnv = {},
             bool aAsNobody = false)
{
    TRun run;
    const pid_t pid = Start(aTemp, std::move(aArgs), aEnv, aAsNobody);
    const int status = pid > 0 ? WaitBounded(pid) : -1;
    if (status != -1 && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    run.Out = ReadFile(aTemp / "stdout");
    run.Err = ReadFile(aTemp / "stderr");
    return run;
}

// The names in aFolder with their bytes (folders and others by kind), sorted.
std::vector<std::string> Contents(const std::string& aFolder)
{
    std::vector<std::string> all;
    const int folder = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : testsupport::ListNames(folder)) {
        struct stat st {};
        ::lstat((aFolder + "/" + name).c_str(), &st);
        all.push_back(name + ": " + (S_ISREG(st.st_mode) ? ReadFile(aFolder + "/" + name) : "not a file"));
    }
    if (folder >= 0)
        ::close(folder);
    std::sort(all.begin(), all.end());
    return all;
}

// Whether the process aPid holds a file open in aFolder (the export's new file, named or not).
bool HoldsFileIn(pid_t aPid, const std::string& aFolder)
{
    const std::string fds = "/proc/" + std::to_string(aPid) + "/fd";
    const int dir = ::open(fds.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool holds = false;
    for (const std::string& fd : testsupport::ListNames(dir)) {
        std::array<char, 4096> target{};
        const ssize_t got = ::readlinkat(dir, fd.c_str(), target.data(), target.size() - 1);
        if (got > 0 && std::string(target.data(), static_cast<std::size_t>(got)).starts_with(aFolder + "/"))
            holds = true;
    }
    ::close(dir);
    return holds;
}

class QuarvelScanExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(FTemp / "tree/a/file", "12345");
        WriteFile(FTemp / "out/old.json", "the old export");
        ASSERT_EQ(::mkfifo((FTemp / "out/pipe.json").c_str(), 0644), 0);
        ASSERT_EQ(::mkdir((FTemp / "out/folder.json").c_str(), 0755), 0);
        ASSERT_EQ(::symlink((FTemp / "nowhere").c_str(), (FTemp / "out/dangling.json").c_str()), 0);
    }

    TTempFolder FTemp{"quarvel-scan-export"};
};

// Each FILE that cannot be written: exit 1 with one line in the program's words, no folder of the
// tree below its start opened, nothing in FILE's folder changed. A FILE that can be written walks.
TEST_F(QuarvelScanExport, FilesThatCannotBeWrittenAreRefusedBeforeTheWalk)
{
    testsupport::TFolderOpens walked(FTemp / "tree/a");
    ASSERT_TRUE(walked.Watching());
    const std::string out = FTemp / "out";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {out + "/pipe.json", "it is not a regular file (a device, a pipe or a socket), so it is not written over"},
        {"/dev/full", "it is not a regular file (a device, a pipe or a socket), so it is not written over"},
        {out + "/folder.json", "it is a folder"},
        {out + "/dangling.json",
         "it is a symbolic link that leads nowhere (" + std::string(std::strerror(ENOENT)) + ")"},
        {out + "/missing/scan.json", "its folder does not exist"},
        {out + "/old.json/scan.json", "a name in its path is not a folder"},
        {out + "/" + std::string(251, 'n') + ".json",
         "its name is longer than its file system takes (at most 255 bytes)"},
    };
    const std::vector<std::string> before = Contents(out);
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        const TRun run = RunScan(FTemp, {"--export", file, FTemp / "tree"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, "quarvel-scan: cannot write '" + file + "': " + reason + "\n");
        EXPECT_EQ(walked.Take(), 0);
    }
    EXPECT_EQ(Contents(out), before);
    const TRun saved = RunScan(FTemp, {"--export", out + "/new.json", FTemp / "tree"});
    EXPECT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_GT(walked.Take(), 0);
}

// A folder an ordinary user may not write in is found before the walk too.
TEST_F(QuarvelScanExport, AFolderThatTakesNoFileIsRefusedBeforeTheWalk)
{
    ASSERT_EQ(::mkdir((FTemp / "locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(FTemp.Path().c_str(), 0755), 0);
    testsupport::TFolderOpens walked(FTemp / "tree/a");
    ASSERT_TRUE(walked.Watching());
    const TRun run = RunScan(FTemp, {"--export", FTemp / "locked/scan.json", FTemp / "tree"}, {}, true);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "quarvel-scan: cannot write '" + FTemp / "locked/scan.json" +
                  "': no file can be made in its folder: " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(walked.Take(), 0);
    EXPECT_TRUE(Contents(FTemp / "locked").empty());
}

// A name as long as the file system takes is written, with nothing left beside it.
TEST_F(QuarvelScanExport, ANameOfTheLongestLengthIsWritten)
{
    const std::size_t before = Contents(FTemp / "out").size();
    for (const std::size_t length : {245, 255}) {
        const std::string file = FTemp / ("out/" + std::string(length - 5, 'n') + ".json");
        const TRun run = RunScan(FTemp, {"--export", file, FTemp / "tree"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(ReadFile(file).find("\"asize\":5"), std::string::npos);
    }
    EXPECT_EQ(Contents(FTemp / "out").size(), before + 2); // the two written, nothing beside them
}

// SIGINT, SIGTERM or SIGHUP while the export runs (its new file open in FILE's folder) end it by
// that signal and leave FILE's folder as it was.
TEST_F(QuarvelScanExport, ASignalDuringTheExportLeavesNothing)
{
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 1000; ++file)
            WriteFile(FTemp / ("tree/f" + std::to_string(folder) + "/a-file-" + std::to_string(file)), "x");
    const std::string out = FTemp / "out";
    const std::vector<std::string> before = Contents(out);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = Start(FTemp, {"--export", out + "/old.json", FTemp / "tree"});
        ASSERT_GT(pid, 0);
        bool seen = false;
        for (int tries = 0; tries < 200000 && !seen; ++tries) {
            seen = HoldsFileIn(pid, out);
            if (!seen && ::waitpid(pid, nullptr, WNOHANG) != 0)
                break;
        }
        ASSERT_TRUE(seen) << "the export ended before its new file was seen";
        ASSERT_EQ(::kill(pid, signal), 0);
        const int status = WaitBounded(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(Contents(out), before);
    }
}

// With no scratch file for the record beyond --memory-limit, the export still comes out whole and
// the user is told, --quiet or not.
TEST_F(QuarvelScanExport, AFailedSpillIsToldEvenWhenQuiet)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args{"--export", "-", "--memory-limit", "0", FTemp / "tree"};
        if (quiet)
            args.insert(args.begin(), "--quiet");
        const TRun run = RunScan(FTemp, args, {"TMPDIR=" + FTemp / "no-such-folder"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_NE(run.Out.find("\"asize\":5"), std::string::npos);
        EXPECT_EQ(run.Err,
                  "quarvel-scan: no scratch file could be written (" + std::string(std::strerror(ENOENT)) + ": " +
                      FTemp / "no-such-folder" + "); the record stayed in memory, beyond the memory limit\n");
    }
}

} // namespace
