// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ShellFeedback.h"

#include "ui/kit/AppDialog.h"
#include "ui/kit/HandOffRun.h"

void RunHandOff(QObject* aOwner, const std::function<TShellResult(TShellDone)>& aHandOff)
{
    RunHandOff(aOwner, aHandOff, ShowHandOffFailure);
}
