// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include "platform/windows/WinString.h"

#include <windows.h>

#include <shlobj.h>
#include <vector>

std::string ExecutablePath()
{
    // The buffer grows until the whole path fits: a program may lie deeper than 260 characters.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Narrow(std::wstring_view(buffer.data(), n));
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

std::string ShellFolderPath(int aCsidl)
{
    // The current path of the folder, not its default: the user may have moved it.
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, aCsidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    std::wstring out = path;
    while (out.size() > 3 && (out.back() == L'\\' || out.back() == L'/'))
        out.pop_back();
    return Narrow(out);
}

} // namespace

std::string RoamingAppDataPath() { return ShellFolderPath(CSIDL_APPDATA); }

std::string LocalAppDataPath() { return ShellFolderPath(CSIDL_LOCAL_APPDATA); }

namespace {

std::string CompiledVersion()
{
#ifdef QUARVEL_VERSION
    return QUARVEL_VERSION;
#else
    return "0.0.0.0";
#endif
}

} // namespace

std::string GetAppVersion()
{
    // The file version of the running program's own version resource, as "major.minor.release.build".
    const std::wstring file = Widen(ExecutablePath());
    if (file.empty())
        return CompiledVersion();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return CompiledVersion();
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return CompiledVersion();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != VS_FFI_SIGNATURE)
        return CompiledVersion();
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
        std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}
