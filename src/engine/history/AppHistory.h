// SPDX-License-Identifier: GPL-3.0-or-later
// The program's scan history: one store in its default folder (TScanHistory::DefaultFolder), made
// on first use and never destroyed, so that a worker saving a scan may outlive any screen. Any
// thread. The settings switch its saving on and off (TAppSettings::SetKeepHistory), as they do the
// translation controller's language.
#pragma once

#include "engine/history/ScanHistory.h"

#include <memory>

std::shared_ptr<TScanHistory> AppScanHistory();

struct TScanItemInfo;
// The store that a scan of aItem is kept in and compared with: the program's own for a scan made
// on this machine, saved or not; for a saved scan of another machine (or of one it does not
// name), that machine's store (TScanHistory::OtherMachine).
std::shared_ptr<TScanHistory> ScanHistoryOf(const TScanItemInfo& aItem);
