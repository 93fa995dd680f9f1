// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptors that all folder walks of the process hold (an internal part of the Linux walk,
// see FolderWalkLinux.cpp). Folders kept open for later share one budget that follows the
// descriptor limit, so that several scans at once cannot starve each other or the rest of the
// program; the soft limit is raised toward the hard one on first use of the process's budget.
#pragma once

#include <atomic>
#include <cstdint>

// The system ran out of descriptors (of the process or of the whole system).
bool OutOfDescriptors(int aError);

class TDescriptorBudget {
public:
    // The budget of the process, made on first use: it raises the soft descriptor limit toward
    // the hard one and allows a quarter of the soft limit, at most 4096, for folders kept open.
    static TDescriptorBudget& Process();

    // A budget of its own, with aKeptLimit places for folders kept open (for tests).
    explicit TDescriptorBudget(int aKeptLimit) : FKeptLimit(aKeptLimit) {}
    TDescriptorBudget(const TDescriptorBudget&) = delete;
    TDescriptorBudget& operator=(const TDescriptorBudget&) = delete;

    // A place for one folder kept open: false when all are taken. Each place taken is given back
    // with GiveKept.
    bool TakeKept()
    {
        int kept = FKept.load(std::memory_order_relaxed);
        while (kept < FKeptLimit)
            if (FKept.compare_exchange_weak(kept, kept + 1, std::memory_order_relaxed))
                return true;
        return false;
    }
    void GiveKept() { FKept.fetch_sub(1, std::memory_order_relaxed); }

    // Descriptors that walks gave back: while they do, waiting for one makes sense.
    void Closed() { FReleased.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t Released() const { return FReleased.load(std::memory_order_relaxed); }

    // Walk threads at work on a folder or a share of one, and those of them waiting for a
    // descriptor: when every one is waiting, none will give one back.
    void Working(int aDelta) { FWorking.fetch_add(aDelta, std::memory_order_relaxed); }
    void Waiting(int aDelta) { FWaiting.fetch_add(aDelta, std::memory_order_relaxed); }
    bool AllWaiting() const
    {
        return FWaiting.load(std::memory_order_relaxed) >= FWorking.load(std::memory_order_relaxed);
    }

private:
    const int FKeptLimit;
    std::atomic<int> FKept{0};
    std::atomic<std::uint64_t> FReleased{0};
    std::atomic<int> FWorking{0};
    std::atomic<int> FWaiting{0};
};

// At most aThreads, fewer under a tiny descriptor limit: a thread may need three descriptors at
// once, and fewer threads get further.
unsigned ThreadsWithinDescriptorLimit(unsigned aThreads);
