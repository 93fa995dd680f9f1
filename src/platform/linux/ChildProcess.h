// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes: a program started with the standard descriptors the caller chooses (with an
// argument vector, never through a shell), then waited for, or killed. Safe in a program that runs
// threads: a program is started with posix_spawnp.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// What a standard descriptor of a program is, besides one of this program's descriptors.
inline constexpr int kChildInherits = -1; // the same as this program's
inline constexpr int kChildNull = -2;     // /dev/null

struct TChildSetup {
    int Input = kChildInherits;
    int Output = kChildInherits;
    int Errors = kChildInherits;
    // The child leads a process group of its own, so that a terminal's signals meant for this
    // program (Ctrl+C) do not reach it.
    bool OwnGroup = false;
};

// What TChildProcess::Wait returns besides an exit status.
inline constexpr int kChildLost = -1;    // there is no child, or it could not be waited for
inline constexpr int kChildRunning = -2; // it did not end within the time given

// One child process, killed and waited for when it is dropped while it runs.
class TChildProcess {
public:
    TChildProcess() = default;
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts aArgv[0], looked up on PATH, with the arguments aArgv and the descriptors of aSetup.
    // The program starts with no signal blocked and SIGPIPE at its default, whatever this thread
    // has. Returns 0, or the reason (an errno value) why it did not start: ENOENT for a program
    // that is not there, EAGAIN or ENOMEM when no process could be made. A child that this object
    // still runs is killed first.
    int Start(const std::vector<std::string>& aArgv, const TChildSetup& aSetup = {});

    bool Running() const { return FPid > 0; }

    // Waits for the child to end (a signal that interrupts the wait does not end it): its exit
    // status as a shell gives it, the exit code or 128 + the number of the signal that ended it;
    // kChildLost when there is no child to wait for.
    int Wait();
    // The same, waiting no longer than aTimeout: kChildRunning when it has not ended by then (it
    // is still this object's).
    int Wait(std::chrono::milliseconds aTimeout);
    // Ends the child at once (SIGKILL) and waits for it.
    void Kill();
    // Lets the child run on alone: a thread of its own waits for its end, so that it does not stay
    // a zombie.
    void LetRunOn();

private:
    pid_t FPid = -1;
};
