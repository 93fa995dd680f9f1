// SPDX-License-Identifier: GPL-3.0-or-later
// TWalkProgress: the running figures of a folder walk, shared by all back ends.
#include "platform/FolderWalk.h"
#include "platform/MathUtil.h"

#include <utility>

namespace {

// Saturated like the totals; a slot is written by one thread (rarely two), so this exchange hardly
// ever loops.
void AddSaturated(std::atomic<std::int64_t>& aSum, std::int64_t aValue)
{
    // Skipping zero spares an atomic operation for the figures a found entry does not touch.
    if (aValue == 0)
        return;
    std::int64_t old = aSum.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads old, and the saturated sum is worked out again
    // from the new value. The weak form may fail spuriously, hence the loop.
    while (!aSum.compare_exchange_weak(old, SaturatedAdd(old, aValue), std::memory_order_relaxed)) {}
}

// Counts are unsigned and use a plain fetch_add, without saturation.
void AddCount(std::atomic<std::uint64_t>& aSum, std::uint64_t aValue)
{
    if (aValue != 0)
        aSum.fetch_add(aValue, std::memory_order_relaxed);
}

} // namespace

void TWalkProgress::TSlot::Add(const TFound& aFound)
{
    // Each figure is added on its own with relaxed order, so a concurrent Counts may see some of
    // one entry's figures and not yet others.
    AddCount(FFiles, aFound.FFiles);
    AddSaturated(FBytes, aFound.FBytes);
    AddCount(FCounted, aFound.FCounted);
    AddSaturated(FAllocated, aFound.FAllocated);
    AddCount(FExtraNames, aFound.FExtraNames);
}

TWalkProgress::TCounts TWalkProgress::Counts() const
{
    TCounts counts;
    for (const TSlot& slot : FSlots) {
        counts.FFiles += slot.FFiles.load(std::memory_order_relaxed);
        counts.FFolders += slot.FFolders.load(std::memory_order_relaxed);
        // Byte totals are combined across slots with the same saturating add, while counts are
        // summed plainly.
        counts.FBytes = SaturatedAdd(counts.FBytes, slot.FBytes.load(std::memory_order_relaxed));
        counts.FCounted += slot.FCounted.load(std::memory_order_relaxed);
        counts.FAllocated = SaturatedAdd(counts.FAllocated, slot.FAllocated.load(std::memory_order_relaxed));
        counts.FExtraNames += slot.FExtraNames.load(std::memory_order_relaxed);
    }
    counts.FUnreadable = FUnreadable.load(std::memory_order_relaxed);
    counts.FSizeLimit = FSizeLimit.load(std::memory_order_relaxed);
    return counts;
}

std::string TWalkProgress::FolderNow() const
{
    std::lock_guard lock(FNameLock);
    return FFolderNow;
}

void TWalkProgress::SetFolderNow(std::string aPath)
{
    std::lock_guard lock(FNameLock);
    // Swapping moves the new path in without copying it under the lock; the previous path leaves
    // with aPath.
    FFolderNow.swap(aPath);
}
