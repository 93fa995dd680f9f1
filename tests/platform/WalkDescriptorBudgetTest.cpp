// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WalkDescriptorBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <sys/resource.h>

namespace {

// Sets the soft descriptor limit for one test and puts the old one back.
class TSoftLimit {
public:
    // Reads the current limits first, so the destructor restores them unchanged. Only the soft
    // value is changed and the hard one is kept, so setrlimit fails when aSoft exceeds the hard
    // limit. Set() reports that failure.
    explicit TSoftLimit(rlim_t aSoft)
    {
        ::getrlimit(RLIMIT_NOFILE, &FOld);
        struct rlimit limit = FOld;
        limit.rlim_cur = aSoft;
        FSet = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~TSoftLimit() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
    bool Set() const { return FSet; }

private:
    struct rlimit FOld {};
    bool FSet = false;
};

} // namespace

// A budget of two places: a third TakeKept fails until GiveKept returns a place.
TEST(WalkDescriptorBudget, PlacesForKeptFoldersAreLimitedAndComeBack)
{
    TDescriptorBudget budget(2);
    EXPECT_TRUE(budget.TakeKept());
    EXPECT_TRUE(budget.TakeKept());
    EXPECT_FALSE(budget.TakeKept());
    budget.GiveKept();
    EXPECT_TRUE(budget.TakeKept());
    EXPECT_FALSE(budget.TakeKept());
}

// AllWaiting compares the waiting count with the working count. With 2 working, 1 waiting is false
// and 2 is true. After one worker leaves (1 and 1) it is true again, and with 0 waiting it is
// false.
TEST(WalkDescriptorBudget, WaitingIsHopelessOnlyWhenEveryWorkingThreadWaits)
{
    TDescriptorBudget budget(1);
    budget.Working(2);
    budget.Waiting(1);
    EXPECT_FALSE(budget.AllWaiting());
    budget.Waiting(1);
    EXPECT_TRUE(budget.AllWaiting());
    budget.Working(-1); // a thread went to sleep with nothing to do
    budget.Waiting(-1);
    EXPECT_TRUE(budget.AllWaiting());
    budget.Waiting(-1);
    EXPECT_FALSE(budget.AllWaiting());

    // Closed() adds exactly one to the Released counter.
    const std::uint64_t released = budget.Released();
    budget.Closed();
    EXPECT_EQ(budget.Released(), released + 1);
}

TEST(WalkDescriptorBudget, OutOfDescriptorsMeansTheProcessOrTheSystemRanOut)
{
    // EMFILE is the per-process descriptor limit and ENFILE the system-wide one; other errors,
    // such as a missing file or a denied permission, are not about descriptors.
    EXPECT_TRUE(OutOfDescriptors(EMFILE));
    EXPECT_TRUE(OutOfDescriptors(ENFILE));
    EXPECT_FALSE(OutOfDescriptors(ENOENT));
    EXPECT_FALSE(OutOfDescriptors(EACCES));
}

// The process's budget raises the soft limit toward the hard one (up to 65536) on first use.
TEST(WalkDescriptorBudget, ProcessBudgetRaisesTheSoftLimit)
{
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    TDescriptorBudget::Process();
    struct rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    // The target is the hard limit capped at 65536, or 65536 itself when the hard limit is
    // unlimited. Anything at or above it, or unlimited, passes.
    const rlim_t wanted = before.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(before.rlim_max, 65536);
    EXPECT_TRUE(after.rlim_cur == RLIM_INFINITY || after.rlim_cur >= wanted) << after.rlim_cur;
}

TEST(WalkDescriptorBudget, TinyDescriptorLimitLeavesFewerThreads)
{
    struct TCase {
        rlim_t FSoft;
        unsigned FAsked;
        unsigned FGot;
    };
    // For example, 48 descriptors for 8 threads leave 3, 4096 allow all 8, and the result never
    // exceeds what was asked (48 descriptors, 2 threads gives 2).
    for (const TCase& c : {TCase{48, 8, 3}, TCase{16, 8, 1}, TCase{8, 4, 1}, TCase{4096, 8, 8}, TCase{48, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.FSoft) + " descriptors, " + std::to_string(c.FAsked) + " threads");
        // Scoped to one iteration, so each case starts from the limit the process had before.
        const TSoftLimit limit(c.FSoft);
        ASSERT_TRUE(limit.Set());
        EXPECT_EQ(ThreadsWithinDescriptorLimit(c.FAsked), c.FGot);
    }
}
