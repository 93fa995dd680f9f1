// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WalkDescriptorBudget.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>

namespace {

// Raises the soft descriptor limit toward the hard one and returns the places for folders kept
// open by all walks together: a quarter of the soft limit, at most 4096 (16 if the limit is
// unknown).
int RaiseLimitForKeptFolders()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 16;
    // select() users elsewhere in a process want descriptors below 1024; a walk's own share
    // stays modest, so raising costs them nothing.
    constexpr rlim_t kWanted = 65536;
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(limit.rlim_max, kWanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        struct rlimit raised = limit;
        raised.rlim_cur = target;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? kWanted : limit.rlim_cur;
    return static_cast<int>(std::clamp<rlim_t>(soft / 4, 1, 4096));
}

} // namespace

bool OutOfDescriptors(int aError) { return aError == EMFILE || aError == ENFILE; }

TDescriptorBudget& TDescriptorBudget::Process()
{
    static TDescriptorBudget budget(RaiseLimitForKeptFolders());
    return budget;
}

unsigned ThreadsWithinDescriptorLimit(unsigned aThreads)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::min<unsigned>(aThreads, static_cast<unsigned>(std::max<rlim_t>(limit.rlim_cur / 16, 1)));
    return aThreads;
}
