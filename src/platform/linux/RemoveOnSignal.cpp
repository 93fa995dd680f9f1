// SPDX-License-Identifier: GPL-3.0-or-later
// The handler may run on any thread at any moment, so it reads only fixed places through atomics
// and calls only async-signal-safe functions (fstatat, unlinkat, raise). A place is reused only
// once no handler can be reading it: the releasing thread and the handler each write their flag
// and then read the other's (sequentially consistent), so at least one of them sees the other.
#include "platform/linux/RemoveOnSignal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSlots = 32;
constexpr std::size_t kNameBytes = 256; // NAME_MAX and its end
constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

enum : int { ssFree, ssTaken, ssHeld };

struct TSlot {
    std::atomic<int> State{ssFree};
    int FolderFd = -1;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::array<char, kNameBytes> Name{};
};

std::array<TSlot, kSlots> gSlots;
std::atomic<bool> gEnding{false};

void RemoveHeldAndEnd(int aSignal)
{
    gEnding.store(true);
    for (TSlot& slot : gSlots) {
        if (slot.State.load() != ssHeld)
            continue;
        struct stat st {};
        if (::fstatat(slot.FolderFd, slot.Name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == slot.Device &&
            st.st_ino == slot.Inode)
            ::unlinkat(slot.FolderFd, slot.Name.data(), 0);
    }
    // SA_RESETHAND put the default back and SA_NODEFER lets the signal through at once.
    ::raise(aSignal);
}

// Sets the handler for each signal found at its default; at every hold, as a program may have
// put a default back since the last (a child process after a fork, say).
void SetHandlers()
{
    static std::mutex setting;
    const std::lock_guard lock(setting);
    for (const int signal : kSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue; // ignored, or the program's own
        struct sigaction action {};
        action.sa_handler = RemoveHeldAndEnd;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

int HoldForRemovalOnSignal(int aFolderFd, std::string_view aName, dev_t aDevice, ino_t aInode)
{
    SetHandlers();
    if (aName.empty() || aName.size() >= kNameBytes)
        return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
        TSlot& slot = gSlots[i];
        int expected = ssFree;
        if (!slot.State.compare_exchange_strong(expected, ssTaken))
            continue;
        slot.FolderFd = aFolderFd;
        slot.Device = aDevice;
        slot.Inode = aInode;
        std::memcpy(slot.Name.data(), aName.data(), aName.size());
        slot.Name[aName.size()] = '\0';
        slot.State.store(ssHeld);
        return static_cast<int>(i);
    }
    return -1;
}

void ReleaseRemovalOnSignal(int aSlot)
{
    if (aSlot < 0 || static_cast<std::size_t>(aSlot) >= kSlots)
        return;
    gSlots[static_cast<std::size_t>(aSlot)].State.store(ssTaken);
    if (gEnding.load()) {
        // A handler may be reading the place: the process ends with it, so this thread waits.
        for (;;)
            ::pause();
    }
    gSlots[static_cast<std::size_t>(aSlot)].State.store(ssFree);
}
