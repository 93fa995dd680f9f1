// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the files of a scan on show are within reach, to be deleted, opened or scanned again.
#pragma once

#include "common/AppTypes.h"
#include "platform/FolderWalk.h"
#include "platform/SystemName.h"

#include <string>

// A saved scan's paths are this machine's only when it says it was made here and its folder is
// still a folder: a scan of another machine's "/" names paths that exist here too, and acting on
// them would touch this machine's files. A scan made here is always within reach.
inline bool ScanIsElsewhere(const TScanItemInfo& aItem)
{
    if (aItem.SavedFrom.empty())
        return false;
    std::string reason;
    return aItem.SavedOn.empty() || aItem.SavedOn != GetComputerName() ||
        ExamineStartFolder(aItem.Path, reason) != TStartKind::skFolder;
}
