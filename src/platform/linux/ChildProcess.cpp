// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

// What follows runs in a forked child of a program that may run threads: only calls that are
// safe there (no allocation, no lock).

void ResetSignals()
{
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
}

// Closes the descriptors aFirst..aLast that are open.
void CloseRange(unsigned aFirst, unsigned aLast)
{
    if (aFirst > aLast || ::close_range(aFirst, aLast, 0) == 0)
        return;
    // A kernel without close_range: one at a time, up to the highest descriptor there can be.
    rlimit limit{};
    const unsigned top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur, 1U << 20))
        : 1U << 20;
    for (unsigned fd = aFirst; fd <= aLast && fd < top; ++fd)
        ::close(static_cast<int>(fd));
}

// Closes every descriptor from 3 up but aKeep and aAlsoKeep.
void CloseAllBut(int aKeep, int aAlsoKeep)
{
    const auto low = static_cast<unsigned>(std::min(aKeep, aAlsoKeep));
    const auto high = static_cast<unsigned>(std::max(aKeep, aAlsoKeep));
    unsigned first = 3;
    for (const unsigned keep : {low, high}) {
        if (keep < first)
            continue;
        if (keep > first)
            CloseRange(first, keep - 1);
        first = keep + 1;
    }
    CloseRange(first, ~0U);
}

bool WriteAll(int aFd, const char* aData, std::size_t aSize)
{
    while (aSize > 0) {
        const ssize_t done = ::write(aFd, aData, aSize);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        aData += done;
        aSize -= static_cast<std::size_t>(done);
    }
    return true;
}

[[noreturn]] void Copy(const std::string& aFirst, int aFrom, int aTo)
{
    ResetSignals();
    CloseAllBut(aFrom, aTo);
    if (!WriteAll(aTo, aFirst.data(), aFirst.size()))
        ::_exit(1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(aFrom, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ::_exit(got == 0 ? 0 : 1);
        if (!WriteAll(aTo, buffer, static_cast<std::size_t>(got)))
            ::_exit(1);
    }
}

} // namespace

bool ProgramCannotRun(int aStartError) { return aStartError != 0 && aStartError != EAGAIN && aStartError != ENOMEM; }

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

int TChildProcess::StartCopy(const std::string& aFirst, int aFrom, int aTo)
{
    Kill();
    const pid_t pid = ::fork();
    if (pid == 0)
        Copy(aFirst, aFrom, aTo);
    if (pid < 0)
        return errno;
    FPid = pid;
    return 0;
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
