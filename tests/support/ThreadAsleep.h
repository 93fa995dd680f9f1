// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting until another thread has gone to sleep in the kernel (Linux), for a test that must act
// while a worker waits (for a lock, a condition, the UI thread) instead of guessing how long it
// takes to get there. The caller knows where the worker can sleep: this only tells that it does.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

// The calling thread's id as the kernel knows it, for AsleepWithin.
inline pid_t ThreadTid() { return ::gettid(); }

// Whether the thread aTid (0: not known yet, read again on each look) is seen asleep before
// aLimit ends.
inline bool AsleepWithin(const std::atomic<pid_t>& aTid, std::chrono::milliseconds aLimit)
{
    const auto end = std::chrono::steady_clock::now() + aLimit;
    do {
        if (const pid_t tid = aTid) {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t close = line.rfind(')'); // the state follows the name in brackets
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

} // namespace testsupport
