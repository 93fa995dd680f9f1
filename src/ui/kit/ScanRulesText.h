// SPDX-License-Identifier: GPL-3.0-or-later
// "3 rules": how many scan rules a scan applied, as the drives entry and the results header say it;
// empty when it applied none.
#pragma once

#include "engine/scan/ScanRules.h"

#include <QString>

QString ScanRulesCountText(const TScanRules& aRules);
