// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ShellFeedback.h"

#include "ui/kit/AppDialog.h"
#include "ui/kit/UiThread.h"

void ShowHandOffFailure(const std::string& aReason)
{
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "Nothing could be started for this", aReason, {"OK"}, 1, "", state,
                             false);
}

void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff)
{
    const TUiReceiver receiver(aOwner);
    const TShellResult started = aHandOff([receiver](const TShellResult& aOutcome) {
        if (!aOutcome.Ok)
            receiver.Post([reason = aOutcome.Reason] { ShowHandOffFailure(reason); });
    });
    if (!started.Ok)
        ShowHandOffFailure(started.Reason);
}
