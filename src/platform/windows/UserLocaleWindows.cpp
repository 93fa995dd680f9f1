// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserLocale.h"

#include "platform/windows/WinString.h"

#include <windows.h>

std::string UserLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SISO639LANGNAME, name, LOCALE_NAME_MAX_LENGTH);
    // The returned length counts the terminating null, so "en" gives 3 and 2 units are kept; 0 on
    // failure yields an empty string.
    return length > 1 ? Narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1))) : std::string();
}
