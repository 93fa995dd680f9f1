// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkThreads.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

unsigned DefaultWalkThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when it cannot tell, which the clamp turns into 2.
    return std::clamp(cores, 2u, 8u);
}

void RunWalkThreads(unsigned aThreads, const std::function<void(unsigned aIndex)>& aWork)
{
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < aThreads; ++i) {
        try {
            // Helpers take indexes from 1, because index 0 is run by this thread once they are all
            // started.
            helpers.emplace_back(aWork, i);
        } catch (const std::system_error&) {
            break; // fewer threads share the walk; the result is the same
        }
    }
    aWork(0);
    // Every helper that did start is joined, so no index is still working when this returns.
    for (std::thread& helper : helpers)
        helper.join();
}
