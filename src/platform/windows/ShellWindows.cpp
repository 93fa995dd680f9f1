// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the Windows shell. The path always travels as the item the shell acts on (the
// file parameter of ShellExecuteExW, or an item identifier list), never inside a command line,
// so no character of a name can become an argument or a switch. Each hand-off runs on a thread
// of its own with COM switched on there, as the shell's verbs need.
#include "platform/Shell.h"
#include "platform/ShellHandOff.h"
#include "platform/windows/WinCom.h"
#include "platform/windows/WinString.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

// aPath as the shell takes it: without a "\\?\" prefix, and a drive as its root ("C:\", as
// "C:" alone names the current folder of that drive).
std::string ShellPath(const std::string& aPath)
{
    std::string path = aPath;
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        path = "\\\\" + path.substr(8);
    else if (path.rfind("\\\\?\\", 0) == 0)
        path = path.substr(4);
    if (path.size() == 2 && path[1] == ':')
        path += '\\';
    return path;
}

bool IsDirectory(const std::wstring& aPath)
{
    const DWORD attributes = ::GetFileAttributesW(aPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One ShellExecuteExW call with verb aVerb (nullptr: the default verb) on aPath; 0, or the
// system's error code. The shell shows no error box of its own: a failure is the outcome handed
// to the caller.
DWORD Execute(const wchar_t* aVerb, const std::wstring& aPath, ULONG aMask, TAttempts& aAttempts)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The thread ends after the call: let the shell finish starting before it returns.
    info.fMask = aMask | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = aVerb;
    info.lpFile = aPath.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info))
        return 0;
    DWORD error = ::GetLastError();
    if (error == 0) // some shells answer only in hInstApp
        error = reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : ERROR_GEN_FAILURE;
    aAttempts.Failed((aVerb != nullptr ? Narrow(aVerb) : std::string("open")) + ": " + SystemErrorText(error));
    return error;
}

// An Explorer window on the folder that holds aPath, with aPath selected.
bool ShowSelected(const std::wstring& aPath, TAttempts& aAttempts)
{
    PIDLIST_ABSOLUTE list = ::ILCreateFromPathW(aPath.c_str());
    if (list == nullptr) {
        aAttempts.Failed("the shell does not know the item");
        return false;
    }
    const HRESULT hr = ::SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
    ::ILFree(list);
    if (FAILED(hr))
        aAttempts.Failed("select: " + ComErrorText(hr));
    return SUCCEEDED(hr);
}

TShellResult OpenInExplorerNow(const std::string& aPath)
{
    const std::wstring path = Widen(ShellPath(aPath));
    TAttempts attempts;
    if (IsDirectory(path)) {
        if (Execute(L"explore", path, 0, attempts) == 0 || Execute(L"open", path, 0, attempts) == 0)
            return {true, {}};
    } else if (ShowSelected(path, attempts)) {
        return {true, {}};
    }
    return attempts.Result();
}

TShellResult ShowPropertiesNow(const std::string& aPath)
{
    TAttempts attempts;
    if (Execute(L"properties", Widen(ShellPath(aPath)), SEE_MASK_INVOKEIDLIST, attempts) == 0)
        return {true, {}};
    return attempts.Result();
}

TShellResult OpenFileNow(const std::string& aPath)
{
    const std::wstring path = Widen(ShellPath(aPath));
    TAttempts attempts;
    // The default verb first; without a program for the type, the open-with chooser. Any other
    // failure (a missing file, no access) is the outcome: the chooser would not help there.
    const DWORD error = Execute(nullptr, path, 0, attempts);
    if (error == 0 || (error == ERROR_NO_ASSOCIATION && Execute(L"openas", path, SEE_MASK_INVOKEIDLIST, attempts) == 0))
        return {true, {}};
    return attempts.Result();
}

} // namespace

// The shell's verbs start at once, or fail with their own reason.
TShellResult CanStartHandOff(const std::string& /*aPath*/) { return TShellResult{true, {}}; }

TShellResult RunHandOff(THandOff aKind, const std::string& aPath)
{
    const TComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    switch (aKind) {
    case THandOff::hoShowInFileManager: return OpenInExplorerNow(aPath);
    case THandOff::hoShowProperties: return ShowPropertiesNow(aPath);
    case THandOff::hoOpenFile: return OpenFileNow(aPath);
    }
    return TShellResult{false, "unknown hand-off"};
}
