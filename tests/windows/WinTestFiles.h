// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files read and written the way the tests need, straight through Win32 (not through the
// code under test).
#pragma once

#include "platform/windows/WinString.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's bytes, read as another program would (every sharing allowed); "<system text>" when
// it cannot be opened.
inline std::string ReadAll(const std::string& aPath)
{
    HANDLE h = ::CreateFileW(Widen(aPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<" + SystemErrorText(::GetLastError()) + ">";
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    ::CloseHandle(h);
    return bytes;
}

// Creates or replaces the file with aBytes.
inline void PutFile(const std::string& aPath, const std::string& aBytes)
{
    HANDLE h =
        ::CreateFileW(Widen(aPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << aPath << ": " << SystemErrorText(::GetLastError());
    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(h, aBytes.data(), static_cast<DWORD>(aBytes.size()), &n, nullptr));
    ::CloseHandle(h);
}

// Removes a tree the test built (read-only files included); never follows a reparse point.
inline void RemoveTree(const std::string& aPath)
{
    const DWORD attributes = ::GetFileAttributesW(Widen(aPath).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data{};
        HANDLE find =
            ::FindFirstFileExW(Widen(aPath + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
        std::vector<std::string> names;
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..")
                    names.push_back(Narrow(name));
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        for (const std::string& name : names)
            RemoveTree(aPath + "\\" + name);
        ::RemoveDirectoryW(Widen(aPath).c_str());
    } else {
        ::SetFileAttributesW(Widen(aPath).c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(Widen(aPath).c_str());
    }
}
