// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/WinCom.h"
#include "platform/windows/WinString.h"

#include <cstdio>

std::string GuidText(const GUID& aGuid)
{
    wchar_t text[40] = {};
    if (::StringFromGUID2(aGuid, text, 40) == 0)
        return {};
    return Narrow(text);
}

bool ParseGuid(const std::string& aText, GUID& aGuid)
{
    // CLSIDFromString also takes ProgIDs and looks them up in the registry; a GUID is all that
    // is meant here.
    if (aText.size() != 38 || aText.front() != '{' || aText.back() != '}')
        return false;
    return SUCCEEDED(::IIDFromString(Widen(aText).c_str(), &aGuid));
}

std::string ComErrorText(HRESULT aResult)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(aResult));
    std::string text = SystemErrorText(static_cast<unsigned long>(aResult));
    // SystemErrorText names the number when the system has no text for it.
    if (text.rfind("System error ", 0) == 0)
        return std::string("System error ") + code;
    return text + " (" + code + ")";
}
