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
    TShellResult Result() const { return TShellResult{false, FReason, TShellFailure::sfHelpersFailed}; }

private:
    std::string FReason;
};

// The three hand-offs of Shell.h go alike on every backend (ShellHandOff.cpp): an empty path fails
// at once; else the backend's CanStartHandOff says whether anything can be started, and when it
// can, RunHandOff runs on a thread of its own (RunHandOffInBackground).
enum class THandOff { hoShowInFileManager, hoShowProperties, hoOpenFile };

// Per backend: whether a hand-off of aPath (not empty) can start at all on this system; Ok, or a
// failure with its reason. Called on the caller's thread: it must answer at once.
TShellResult CanStartHandOff(const std::string& aPath);
// Per backend: hand-off aKind of aPath, run to its end on the hand-off's own thread.
TShellResult RunHandOff(THandOff aKind, const std::string& aPath);

// Starts aWork on a new thread; an exception from it becomes a failed outcome, and one from aDone
// ends with that thread. Ok with no reason once the thread runs; a failure, with aDone never
// called, when no thread can be started.
TShellResult RunHandOffInBackground(std::function<TShellResult()> aWork, TShellDone aDone);
