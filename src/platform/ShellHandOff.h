// SPDX-License-Identifier: GPL-3.0-or-later
// The part of a desktop hand-off that every backend shares: the work runs on a thread of its own
// and its outcome reaches aDone there exactly once (see Shell.h). Backends: linux/, windows/.
#pragma once

#include "platform/Shell.h"

#include <functional>
#include <string>

// Collects the reasons of the attempts that failed, in the order tried, for the failed outcome
// of a hand-off that tries several ways.
class TAttempts {
public:
    void Failed(const std::string& aWhat) { FReason += (FReason.empty() ? "" : "; ") + aWhat; }
    TShellResult Result() const { return TShellResult{false, FReason}; }

private:
    std::string FReason;
};

// Starts aWork on a new thread; an exception from it becomes a failed outcome, and one from aDone
// ends with that thread. Ok with no reason once the thread runs; a failure, with aDone never
// called, when no thread can be started.
TShellResult RunHandOffInBackground(std::function<TShellResult()> aWork, TShellDone aDone);
