// SPDX-License-Identifier: GPL-3.0-or-later
// TWalkProgress: the running figures of a folder walk, shared by all back ends.
#include "platform/FolderWalk.h"
#include "platform/MathUtil.h"

#include <utility>

void TWalkProgress::TSlot::Add(std::uint64_t aFiles, std::int64_t aBytes)
{
    if (aFiles != 0)
        FFiles.fetch_add(aFiles, std::memory_order_relaxed);
    if (aBytes != 0) {
        // Saturated like the totals; a slot is written by one thread (rarely two), so this
        // exchange hardly ever loops.
        std::int64_t old = FBytes.load(std::memory_order_relaxed);
        while (!FBytes.compare_exchange_weak(old, SaturatedAdd(old, aBytes), std::memory_order_relaxed)) {}
    }
}

TWalkProgress::TCounts TWalkProgress::Counts() const
{
    TCounts counts;
    for (const TSlot& slot : FSlots) {
        counts.FFiles += slot.FFiles.load(std::memory_order_relaxed);
        counts.FFolders += slot.FFolders.load(std::memory_order_relaxed);
        counts.FBytes = SaturatedAdd(counts.FBytes, slot.FBytes.load(std::memory_order_relaxed));
    }
    counts.FUnreadable = FUnreadable.load(std::memory_order_relaxed);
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
    FFolderNow.swap(aPath);
}
