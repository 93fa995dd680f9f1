// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/HandOffRun.h"

#include "ui/kit/UiThread.h"

void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff,
                const std::function<void(const TShellResult&)>& aShowFailure)
{
    const TUiReceiver receiver(aOwner);
    // The callback may run later on a helper's thread, so it keeps its own copies of receiver and
    // aShowFailure and posts only failures.
    const TShellResult started = aHandOff([receiver, aShowFailure](const TShellResult& aOutcome) {
        if (!aOutcome.Ok)
            receiver.Post([aShowFailure, aOutcome] { aShowFailure(aOutcome); });
    });
    if (!started.Ok)
        aShowFailure(started);
}
