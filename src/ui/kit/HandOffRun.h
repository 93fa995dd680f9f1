// SPDX-License-Identifier: GPL-3.0-or-later
// Running a desktop hand-off from the UI thread: its failure, known at once or reported later by
// its helpers from their thread, reaches the UI thread.
#pragma once

#include "platform/Shell.h"

#include <functional>
#include <string>

class QObject;

// Runs aHandOff (one of the Shell.h calls, given the completion callback) and gives a failed
// outcome to aShowFailure: at once, or when the helpers report back, on the UI thread while
// aOwner still exists.
void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff,
                const std::function<void(const TShellResult&)>& aShowFailure);
