// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/history/AppHistory.h"

#include "engine/core/AppTypes.h"

std::shared_ptr<TScanHistory> AppScanHistory()
{
    // Never destroyed: detached workers may still save into it while the program ends.
    static auto* history = new std::shared_ptr<TScanHistory>(std::make_shared<TScanHistory>());
    return *history;
}

std::shared_ptr<TScanHistory> ScanHistoryOf(const TScanItemInfo& aItem)
{
    if (aItem.SavedFrom.empty())
        return AppScanHistory();
    return AppScanHistory()->OtherMachine(aItem.SavedOn);
}
