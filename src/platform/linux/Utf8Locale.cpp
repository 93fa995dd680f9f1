// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/Utf8Locale.h"

#include <initializer_list>

locale_t Utf8Locale()
{
    // The static is initialized once, even across threads. The first name that newlocale accepts
    // is kept, and since the object is never freed it lasts for the life of the process.
    static const locale_t kLocale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (const locale_t made = ::newlocale(LC_ALL_MASK, name, nullptr))
                return made;
        return ::newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return kLocale;
}
