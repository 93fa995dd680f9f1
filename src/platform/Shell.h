// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the desktop. Paths travel as separate arguments, never through a shell.
//
// Each call returns at once and says whether anything could be started: Ok is false, with the
// reason in Reason (plain English words of the platform, not translated), when the path is empty
// or no helper program for the hand-off is installed. When Ok, the helpers run on a background
// thread; aDone, if given, is called there exactly once with the final outcome (Ok false when
// every helper tried failed, e.g. no file manager answered). aDone is never called when the
// immediate result is a failure. Whoever shows the outcome hands it to the UI thread itself.
#pragma once

#include <functional>
#include <string>

struct TShellResult {
    bool Ok = false;
    std::string Reason; // empty when Ok
};

using TShellDone = std::function<void(const TShellResult&)>;

TShellResult OpenInExplorer(const std::string& aPath, TShellDone aDone = {});
TShellResult ShowProperties(const std::string& aPath, TShellDone aDone = {});
// Opens a file with its program, or offers the open-with chooser when there is none.
TShellResult OpenFile(const std::string& aPath, TShellDone aDone = {});
