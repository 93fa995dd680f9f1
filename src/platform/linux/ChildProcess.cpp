// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms; // of a wait with a time limit

// A wait status as a shell gives it.
int ShellStatus(int aStatus)
{
    return WIFEXITED(aStatus) ? WEXITSTATUS(aStatus) : 128 + (WIFSIGNALED(aStatus) ? WTERMSIG(aStatus) : 0);
}

// The file actions and attributes of one posix_spawnp, released in every case.
class TSpawnSetup {
public:
    TSpawnSetup()
    {
        FError = ::posix_spawn_file_actions_init(&FActions);
        FActionsMade = FError == 0;
        if (FActionsMade) {
            FError = ::posix_spawnattr_init(&FAttributes);
            FAttributesMade = FError == 0;
        }
    }
    ~TSpawnSetup()
    {
        if (FAttributesMade)
            ::posix_spawnattr_destroy(&FAttributes);
        if (FActionsMade)
            ::posix_spawn_file_actions_destroy(&FActions);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    // Sets the standard descriptor aTarget of the child to aFd (kChildInherits, kChildNull or a
    // descriptor of ours).
    void Descriptor(int aTarget, int aFd)
    {
        if (FError != 0 || aFd == kChildInherits)
            return;
        FError = aFd == kChildNull
            ? ::posix_spawn_file_actions_addopen(&FActions, aTarget, "/dev/null", aTarget == 0 ? O_RDONLY : O_WRONLY, 0)
            : ::posix_spawn_file_actions_adddup2(&FActions, aFd, aTarget);
    }

    // No signal blocked, SIGPIPE at its default (SIG_IGN would be kept across exec), and with
    // aOwnGroup a process group of its own.
    void Signals(bool aOwnGroup)
    {
        if (FError != 0)
            return;
        sigset_t none;
        sigset_t pipe;
        ::sigemptyset(&none);
        ::sigemptyset(&pipe);
        ::sigaddset(&pipe, SIGPIPE);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (aOwnGroup)
            flags |= POSIX_SPAWN_SETPGROUP;
        FError = ::posix_spawnattr_setsigmask(&FAttributes, &none);
        if (FError == 0)
            FError = ::posix_spawnattr_setsigdefault(&FAttributes, &pipe);
        if (FError == 0 && aOwnGroup)
            FError = ::posix_spawnattr_setpgroup(&FAttributes, 0);
        if (FError == 0)
            FError = ::posix_spawnattr_setflags(&FAttributes, flags);
    }

    int Spawn(pid_t& aPid, const std::vector<std::string>& aArgv)
    {
        if (FError != 0)
            return FError;
        std::vector<char*> argv;
        argv.reserve(aArgv.size() + 1);
        for (const std::string& argument : aArgv)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return ::posix_spawnp(&aPid, argv[0], &FActions, &FAttributes, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t FActions{};
    posix_spawnattr_t FAttributes{};
    int FError = 0; // the first failure; then nothing more is set up, and nothing is started
    bool FActionsMade = false;
    bool FAttributesMade = false;
};

} // namespace

TChildProcess::~TChildProcess() { Kill(); }

int TChildProcess::Start(const std::vector<std::string>& aArgv, const TChildSetup& aSetup)
{
    Kill();
    if (aArgv.empty())
        return EINVAL;
    TSpawnSetup setup;
    setup.Descriptor(0, aSetup.Input);
    setup.Descriptor(1, aSetup.Output);
    setup.Descriptor(2, aSetup.Errors);
    setup.Signals(aSetup.OwnGroup);
    pid_t pid = -1;
    const int error = setup.Spawn(pid, aArgv);
    if (error == 0)
        FPid = pid;
    return error;
}

int TChildProcess::Wait()
{
    if (FPid <= 0)
        return kChildLost;
    int status = 0;
    pid_t ended = -1;
    while ((ended = ::waitpid(FPid, &status, 0)) < 0 && errno == EINTR) {}
    FPid = -1;
    return ended < 0 ? kChildLost : ShellStatus(status);
}

int TChildProcess::Wait(std::chrono::milliseconds aTimeout)
{
    if (FPid <= 0)
        return kChildLost;
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(FPid, &status, WNOHANG);
        if (ended == FPid) {
            FPid = -1;
            return ShellStatus(status);
        }
        if (ended < 0 && errno != EINTR) {
            FPid = -1;
            return kChildLost;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return kChildRunning;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void TChildProcess::Kill()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    Wait();
}

void TChildProcess::LetRunOn()
{
    if (FPid <= 0)
        return;
    try {
        std::thread([pid = FPid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait: the child stays a zombie until this program ends.
    }
    FPid = -1;
}
