// SPDX-License-Identifier: GPL-3.0-or-later
// The part of a desktop hand-off that every backend shares: the work runs on a thread of its own
// and its outcome reaches aDone there exactly once (see Shell.h). Backends: linux/, windows/.
#pragma once

#include "platform/Shell.h"

#include <functional>

// Starts aWork on a new thread; an exception from it becomes a failed outcome, and one from aDone
// ends with that thread. Ok with no reason once the thread runs; a failure, with aDone never
// called, when no thread can be started.
TShellResult RunHandOffInBackground(std::function<TShellResult()> aWork, TShellDone aDone);
