// SPDX-License-Identifier: GPL-3.0-or-later
// The harness itself: the program runs under wine, sees the fixture drive, and its failures count.
#include "platform/windows/WinString.h"

#include <windows.h>
#include <gtest/gtest.h>

TEST(Harness, FixtureDriveIsMappedAndWritable)
{
    const std::wstring root = Widen(QUARVEL_FIXTURE_DRIVE "\\");
    EXPECT_EQ(::GetDriveTypeW(root.c_str()), static_cast<UINT>(DRIVE_FIXED));
    const std::wstring file = root + L"smoke.txt";
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << SystemErrorText(::GetLastError());
    ::CloseHandle(h);
    EXPECT_TRUE(::DeleteFileW(file.c_str()));
}

TEST(Harness, LinuxRootIsNotADrive) { EXPECT_EQ(::GetLogicalDrives() & (1u << ('Z' - 'A')), 0u); }
