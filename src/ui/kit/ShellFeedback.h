// SPDX-License-Identifier: GPL-3.0-or-later
// The UI side of the desktop hand-offs: a hand-off that could not start anything, or whose helpers
// all failed later, is told to the user in the program's message dialog instead of doing nothing.
#pragma once

#include "platform/Shell.h"

#include <functional>
#include <string>

class QObject;

// What the user is told of a failed hand-off, in the interface language: its kind in words, with
// the platform's details where only they say what went wrong (each helper's outcome).
std::string HandOffFailureText(const TShellResult& aResult);

// Runs aHandOff (one of the Shell.h calls, given the completion callback) and shows the failure
// in the message dialog (ShowHandOffFailure of AppDialog.h), at once or when the helpers report
// back, on the UI thread while aOwner still exists.
void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff);
