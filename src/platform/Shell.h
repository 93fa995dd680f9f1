// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the desktop. Paths travel as separate arguments, never through a shell.
//
// Each call returns at once and says whether anything could be started: Ok is false, with the
// kind of failure in Failure and the details in Reason (plain English words of the platform, not
// translated: the UI words the kind in the user's language), when the path is empty or no helper
// program for the hand-off is installed. When Ok, the helpers run on a background
// thread; aDone, if given, is called there exactly once with the final outcome (Ok false when
// every helper tried failed, e.g. no file manager answered). aDone is never called when the
// immediate result is a failure. Whoever shows the outcome hands it to the UI thread itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Why a hand-off failed.
enum class TShellFailure : std::uint8_t {
    sfNone,          // it did not (Ok), or Reason alone says why
    sfNoPath,        // no path was given
    sfNoHelper,      // no helper program is installed (neither xdg-open nor gdbus)
    sfNoSessionBus,  // xdg-open is not installed, and there is no session bus for gdbus
    sfHelpersFailed, // every way tried failed; Reason gives each one's outcome, in the order tried
    sfNoThread,      // no thread could be started for the hand-off
};

struct TShellResult {
    bool Ok = false;
    std::string Reason; // empty when Ok
    TShellFailure Failure = TShellFailure::sfNone;
};

using TShellDone = std::function<void(const TShellResult&)>;

TShellResult OpenInExplorer(const std::string& aPath, TShellDone aDone = {});
TShellResult ShowProperties(const std::string& aPath, TShellDone aDone = {});
// Opens a file with its program, or offers the open-with chooser when there is none.
TShellResult OpenFile(const std::string& aPath, TShellDone aDone = {});
