// SPDX-License-Identifier: GPL-3.0-or-later
// Long paths on Windows: "\\?\" in front of a full path lifts the 260-character limit and turns
// off the system's own path parsing, so the path must already be absolute, clean and written with
// backslashes when the prefix goes on. A network path takes the form "\\?\UNC\server\share\...".
// The redirection switch is the WOW64 one of 32-bit programs; in a 64-bit program the system
// refuses it, which is harmless (there is nothing to redirect).
#include "platform/LongPath.h"

#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <windows.h>

namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kLongUncPrefix = "\\\\?\\UNC\\";

bool IsSeparator(char aChar) { return aChar == '\\' || aChar == '/'; }

// "\\?\" (the system's own path form) or "\\.\" (a device path): both go to the system as they are.
bool HasExtendedPrefix(std::string_view aPath)
{
    return aPath.size() >= 4 && aPath[0] == '\\' && aPath[1] == '\\' && (aPath[2] == '?' || aPath[2] == '.') &&
        aPath[3] == '\\';
}

bool StartsWithNoCase(std::string_view aText, std::string_view aStart)
{
    if (aText.size() < aStart.size())
        return false;
    for (std::size_t i = 0; i < aStart.size(); ++i) {
        const char a = aText[i] >= 'a' && aText[i] <= 'z' ? static_cast<char>(aText[i] - 'a' + 'A') : aText[i];
        if (a != aStart[i])
            return false;
    }
    return true;
}

bool IsDriveLetter(char aChar) { return (aChar >= 'A' && aChar <= 'Z') || (aChar >= 'a' && aChar <= 'z'); }

// "C:\..." (a drive letter, a colon and a separator).
bool IsDriveAbsolute(std::string_view aPath)
{
    return aPath.size() >= 3 && IsDriveLetter(aPath[0]) && aPath[1] == ':' && IsSeparator(aPath[2]);
}

// "\\server\share..." (two separators, then a name).
bool IsUncPath(std::string_view aPath)
{
    return aPath.size() >= 3 && IsSeparator(aPath[0]) && IsSeparator(aPath[1]) && !IsSeparator(aPath[2]);
}

// Whether a name of the path is "." or "..", which the system would resolve in a short path but
// takes literally after the prefix.
bool HasDotNames(std::string_view aPath)
{
    std::size_t start = 0;
    while (start <= aPath.size()) {
        std::size_t end = start;
        while (end < aPath.size() && !IsSeparator(aPath[end]))
            ++end;
        const std::string_view name = aPath.substr(start, end - start);
        if (name == "." || name == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string AddLongPathPrefix(std::string_view aPath)
{
    if (aPath.empty() || HasExtendedPrefix(aPath))
        return std::string(aPath);
    std::string path(aPath);
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    if (HasExtendedPrefix(path))
        return path; // "//?/C:/..." written with the other separator
    if (path.size() == 2 && IsDriveLetter(path[0]) && path[1] == ':')
        return std::string(kLongPrefix) + path; // a drive as its folder key names it ("\\?\C:")
    if ((!IsDriveAbsolute(path) && !IsUncPath(path)) || HasDotNames(path)) {
        // The input stays as it is when the system cannot make it absolute either.
        if (const std::wstring full = FullPathName(Widen(path)); !full.empty())
            path = Narrow(full);
    }
    if (IsUncPath(path))
        return std::string(kLongUncPrefix) + path.substr(2);
    if (IsDriveAbsolute(path))
        return std::string(kLongPrefix) + path;
    return path; // nothing the system could make absolute either (an invalid path): left as it is
}

std::string RemoveLongPathPrefix(std::string_view aPath)
{
    if (StartsWithNoCase(aPath, kLongUncPrefix))
        return "\\\\" + std::string(aPath.substr(kLongUncPrefix.size()));
    if (aPath.substr(0, kLongPrefix.size()) == kLongPrefix)
        return std::string(aPath.substr(kLongPrefix.size()));
    return std::string(aPath);
}

namespace {

// The state of the calling thread's switch: how deep the pairs are nested, and the value the
// system handed out when it was switched off (needed to switch it back on).
thread_local int tRedirectionDepth = 0;
thread_local PVOID tRedirectionOld = nullptr;
thread_local bool tRedirectionOff = false;

} // namespace

void DisableFsRedirection()
{
    if (tRedirectionDepth++ > 0)
        return;
    PVOID old = nullptr;
    tRedirectionOff = ::Wow64DisableWow64FsRedirection(&old) != FALSE;
    tRedirectionOld = tRedirectionOff ? old : nullptr;
}

void RestoreFsRedirection()
{
    if (tRedirectionDepth == 0 || --tRedirectionDepth > 0)
        return;
    if (tRedirectionOff)
        ::Wow64RevertWow64FsRedirection(tRedirectionOld);
    tRedirectionOff = false;
    tRedirectionOld = nullptr;
}
