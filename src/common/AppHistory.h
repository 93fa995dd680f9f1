// SPDX-License-Identifier: GPL-3.0-or-later
// The program's scan history: one store in its default folder (TScanHistory::DefaultFolder), made
// on first use and never destroyed, so that a worker saving a scan may outlive any screen. Any
// thread. The settings switch its saving on and off (TAppSettings::SetKeepHistory) and define it
// (AppSettings.cpp), as they do the translation controller's language.
#pragma once

#include "history/ScanHistory.h"

#include <memory>

std::shared_ptr<TScanHistory> AppScanHistory();
