// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/ThreadAffinity.h"

#include <atomic>

namespace {

std::atomic<std::thread::id>& UiThreadId()
{
    // A default id means no UI thread is named.
    static std::atomic<std::thread::id> id{};
    return id;
}

} // namespace

void SetUiThread(std::thread::id aId) { UiThreadId().store(aId, std::memory_order_release); }

bool IsUiThread()
{
    const std::thread::id ui = UiThreadId().load(std::memory_order_acquire);
    // While no thread is named, every thread passes the check.
    return ui == std::thread::id() || ui == std::this_thread::get_id();
}
