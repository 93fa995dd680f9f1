// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ScanRulesText.h"

#include "ui/kit/Tr.h"

#include <algorithm>

QString ScanRulesCountText(const TScanRules& aRules)
{
    // Only rules whose On flag is set are counted; rules that are switched off are left out.
    const auto inForce =
        std::count_if(aRules.Rules().begin(), aRules.Rules().end(), [](const TScanRule& aRule) { return aRule.On; });
    if (inForce == 0)
        return {};
    // The single rule has its own key, apart from the plural with %1.
    return inForce == 1 ? Tr("1 rule") : Tr("%1 rules").arg(inForce);
}
