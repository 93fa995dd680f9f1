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
// here; for a saved scan, the store of the saved scans of the machine it was made on
// (TScanHistory::OtherMachine; this machine's name when it was made here, none when the file does
// not say). A saved scan is thus compared only with saved scans, and never becomes what a scan
// made here is measured against: its file may have been made under other rules, or by another
// tool, or edited.
std::shared_ptr<TScanHistory> ScanHistoryOf(const TScanItemInfo& aItem);
