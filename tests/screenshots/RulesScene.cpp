// SPDX-License-Identifier: GPL-3.0-or-later
// The scan rules dialog with a few rules, one of them turned off.
#include "ShotSupport.h"

#include "ui/drives/ScanRulesDialog.h"

#include <QListWidget>

#include <cstdio>

namespace {

// The options may come in any order, and there is no mode. Each option is either a WxH size or a
// two-letter language.
int Run(const TShotArgs& aArgs)
{
    QSize size;
    for (const std::string& option : aArgs.Options) {
        int w = 0;
        int h = 0;
        char end = 0;
        if (std::sscanf(option.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w > 0 && h > 0)
            size = QSize(w, h);
        else if (IsLanguageCode(option))
            UseLanguage(option);
        else
            return WrongOption(option);
    }
    TScanRules rules;
    // Four patterns are added switched on, one pattern switched off and the cache tag rule, six
    // rules in all.
    for (const char* pattern : {"node_modules", "*.o", "build/tmp", ".cache"})
        rules.Add({TScanRuleKind::rkPattern, pattern, true});
    rules.Add({TScanRuleKind::rkPattern, "*.iso", false});
    rules.Add({TScanRuleKind::rkCacheTag, {}, true});
    TfmScanRulesDialog dialog(rules);
    if (size.isValid())
        dialog.resize(size);
    dialog.show();
    // Selects the second row of the pattern list so that a selection shows in the shot.
    dialog.lvPatterns()->setCurrentRow(1);
    // The 300 ms wait lets the dialog lay itself out and paint before it is grabbed.
    Wait(300);
    return SaveShot(&dialog, aArgs.Out) ? 0 : 1;
}

} // namespace

const TScene kRulesScene{"rules",
                         "<out.png> [de|es|fr|ru] [WxH]\n"
                         "    The scan rules dialog with five patterns (one off) and the cache tag rule.",
                         Run};
