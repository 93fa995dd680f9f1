// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserLocale.h"

#include <cstdlib>

std::string UserLocaleName()
{
    // The first variable that is set and not empty wins, in this order; the result is "" when none
    // of them is.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}
