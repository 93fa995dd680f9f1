// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/HandOffRun.h"

#include "ui/kit/UiThread.h"

void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff,
                const std::function<void(const std::string&)>& aShowFailure)
{
    const TUiReceiver receiver(aOwner);
    const TShellResult started = aHandOff([receiver, aShowFailure](const TShellResult& aOutcome) {
        if (!aOutcome.Ok)
            receiver.Post([aShowFailure, reason = aOutcome.Reason] { aShowFailure(reason); });
    });
    if (!started.Ok)
        aShowFailure(started.Reason);
}
