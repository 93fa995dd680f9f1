// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where text changes form for Win32: the program keeps UTF-8 everywhere, and a
// string becomes UTF-16 only at the call that needs it (and back at once for what it returns).
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16. Invalid bytes become U+FFFD.
std::wstring Widen(std::string_view aText);
// UTF-16 to UTF-8. An unpaired surrogate (a name Windows allows but Unicode does not) becomes
// U+FFFD.
std::string Narrow(std::wstring_view aText);

// The system's text for a Win32 error code (GetLastError), without the trailing line break.
std::string SystemErrorText(unsigned long aCode);
