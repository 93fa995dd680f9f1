// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/WinString.h"

#include <windows.h>

std::wstring Widen(std::string_view aText)
{
    if (aText.empty())
        return {};
    const int size = static_cast<int>(aText.size());
    // The first call, with no output buffer, only asks for the UTF-16 length in characters; the
    // second writes into a string made exactly that long, so no terminator or trimming is needed.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, aText.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, aText.data(), size, wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view aText)
{
    if (aText.empty())
        return {};
    const int size = static_cast<int>(aText.size());
    // Same two-step pattern as Widen: the first call measures the UTF-8 byte count and the second
    // fills a string of exactly that size.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, aText.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, aText.data(), size, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long aCode)
{
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // buffer, which must be released with LocalFree; n is its length in characters.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, aCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? std::wstring_view(buffer, n) : std::wstring_view());
    if (buffer)
        ::LocalFree(buffer);
    // Trailing line breaks, spaces and periods go, so a text such as "Access is denied.\r\n"
    // becomes "Access is denied".
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // A code the system has no text for still gives a readable line, for example "System error
    // 12345".
    if (text.empty())
        return "System error " + std::to_string(aCode);
    return Narrow(text);
}
