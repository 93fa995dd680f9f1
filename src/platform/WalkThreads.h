// SPDX-License-Identifier: GPL-3.0-or-later
// The threads of a folder walk, the same for every backend. Backends: linux/, windows/.
#pragma once

#include <functional>

// The threads a walk uses when not told: one per core, 2 at least and 8 at most.
unsigned DefaultWalkThreads();

// Runs aWork(0) on this thread and aWork(1) .. aWork(aThreads - 1) on helper threads, and returns
// once all of them have ended. When the system refuses a thread, fewer share the work.
void RunWalkThreads(unsigned aThreads, const std::function<void(unsigned aIndex)>& aWork);
