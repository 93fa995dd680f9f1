// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ShellFeedback.h"

#include "ui/kit/AppDialog.h"
#include "ui/kit/HandOffRun.h"

#include "engine/core/TranslationSupport.h"
#include "platform/StringUtil.h"

std::string HandOffFailureText(const TShellResult& aResult)
{
    // sfNone leaves the switch and returns the platform's Reason unchanged; every other kind
    // listed here gets its own translated sentence.
    switch (aResult.Failure) {
    case TShellFailure::sfNone: break;
    case TShellFailure::sfNoPath: return Translate("No file or folder was given.");
    case TShellFailure::sfNoHelper:
        return Translate("No helper program was found: neither xdg-open nor gdbus is installed.");
    case TShellFailure::sfNoSessionBus:
        return Translate("No helper program was found: xdg-open is not installed, and there is no session bus.");
    case TShellFailure::sfHelpersFailed:
        // Only a helper failure carries the platform's own details, which are put in place of %s.
        return FillPlaceholders(Translate("The desktop could not do this: %s"), {aResult.Reason});
    case TShellFailure::sfNoThread: return Translate("No thread could be started for this.");
    }
    // Reached for sfNone, and for any value that the switch does not list.
    return aResult.Reason;
}

void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff)
{
    // The three-argument RunHandOff does the running; this overload only gives it the reaction to
    // a result, which turns the result into text and shows it in the message dialog.
    RunHandOff(aOwner, aHandOff, [](const TShellResult& aResult) { ShowHandOffFailure(HandOffFailureText(aResult)); });
}
