// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemName.h"

#include "platform/windows/WinString.h"

#include <windows.h>

// <windows.h> names GetComputerNameW so; ours is the portable one of SystemName.h.
#undef GetComputerName

namespace {

// The version as the kernel reports it: GetVersionEx answers what the program's manifest claims
// to support, RtlGetVersion the truth.
bool KernelVersion(OSVERSIONINFOEXW& aInfo)
{
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    aInfo = {};
    aInfo.dwOSVersionInfoSize = sizeof aInfo;
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr)
        return false;
    const auto rtlGetVersion =
        reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    return rtlGetVersion != nullptr && rtlGetVersion(&aInfo) == 0;
}

std::string WindowsName(const OSVERSIONINFOEXW& aInfo)
{
    const bool server = aInfo.wProductType != VER_NT_WORKSTATION;
    const DWORD major = aInfo.dwMajorVersion;
    const DWORD minor = aInfo.dwMinorVersion;
    if (major == 10 && minor == 0) {
        if (!server)
            return "Windows 10"; // also Windows 11: the build tells them apart, for whoever needs it
        if (aInfo.dwBuildNumber >= 20348)
            return "Windows Server 2022";
        return aInfo.dwBuildNumber >= 17763 ? "Windows Server 2019" : "Windows Server 2016";
    }
    if (major == 6 && minor == 3)
        return server ? "Windows Server 2012 R2" : "Windows 8.1";
    if (major == 6 && minor == 2)
        return server ? "Windows Server 2012" : "Windows 8";
    if (major == 6 && minor == 1)
        return server ? "Windows Server 2008 R2" : "Windows 7";
    if (major == 6 && minor == 0)
        return server ? "Windows Server 2008" : "Windows Vista";
    if (major == 5 && minor == 2)
        return server ? "Windows Server 2003" : "Windows XP";
    if (major == 5 && minor == 1)
        return "Windows XP";
    return "Windows";
}

bool Is64BitSystem()
{
#if defined(_WIN64)
    return true;
#else
    // A 32-bit program on a 64-bit system runs under WOW64.
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

} // namespace

TOsVersion GetOsVersion()
{
    TOsVersion v;
    OSVERSIONINFOEXW info;
    if (!KernelVersion(info)) {
        v.Name = "Windows";
        v.Is64Bit = Is64BitSystem();
        return v;
    }
    v.Name = WindowsName(info);
    v.Major = static_cast<int>(info.dwMajorVersion);
    v.Minor = static_cast<int>(info.dwMinorVersion);
    v.Build = static_cast<int>(info.dwBuildNumber);
    v.ServicePack = info.wServicePackMajor;
    v.Is64Bit = Is64BitSystem();
    return v;
}

std::string GetComputerName()
{
    // The NetBIOS name, as the system shows it (DNS names may be longer; the buffer grows to fit).
    wchar_t name[128] = {};
    DWORD size = 128;
    if (::GetComputerNameExW(ComputerNameNetBIOS, name, &size))
        return Narrow(std::wstring_view(name, size));
    if (::GetLastError() != ERROR_MORE_DATA)
        return {};
    std::wstring larger(size, L'\0');
    if (!::GetComputerNameExW(ComputerNameNetBIOS, larger.data(), &size))
        return {};
    larger.resize(size);
    return Narrow(larger);
}
