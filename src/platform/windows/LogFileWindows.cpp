// SPDX-License-Identifier: GPL-3.0-or-later
// The log's file access on Windows. The day's file is opened with read sharing only: another
// writer (a second running copy, or a second open in this process) gets a sharing violation and
// the log moves on to its next name; nobody can delete or rename the file while it is open.
#include "platform/LogFile.h"

#include "platform/LongPath.h"
#include "platform/windows/WinString.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL; // 100 ns units since 1601

HANDLE AsHandle(std::intptr_t aHandle) { return reinterpret_cast<HANDLE>(aHandle); }

std::string LastErrorText() { return SystemErrorText(::GetLastError()); }

// A path as the system takes it: in long form, so that the log folder may lie deeper than 260
// characters.
std::wstring SystemPath(const std::string& aPath) { return Widen(AddLongPathPrefix(aPath)); }

std::wstring Join(const std::string& aFolder, const std::string& aName)
{
    std::string path = aFolder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return SystemPath(path + aName);
}

// The volume and file number of an open file: the same pair names the same file.
bool Identity(HANDLE aHandle, BY_HANDLE_FILE_INFORMATION& aInfo)
{
    return ::GetFileInformationByHandle(aHandle, &aInfo) != 0;
}

} // namespace

TLogFile::~TLogFile() { Close(); }

bool TLogFile::Open(const std::string& aPath, bool& aCreated, std::uint64_t& aSize, std::string& aError)
{
    Close();
    aCreated = false;
    aSize = 0;
    const std::wstring path = SystemPath(aPath);
    // Others may read the log while it is written, but neither write, nor delete, nor rename it.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        aCreated = h != INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) {
        aError = LastErrorText();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!Identity(h, info) || !::GetFileSizeEx(h, &size)) {
        aError = LastErrorText();
        ::CloseHandle(h);
        return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(h) != FILE_TYPE_DISK) {
        aError = "not a regular file";
        ::CloseHandle(h);
        return false;
    }
    aSize = static_cast<std::uint64_t>(size.QuadPart);
    FHandle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool TLogFile::SeekToEnd(std::string& aError)
{
    if (!::SetFilePointerEx(AsHandle(FHandle), LARGE_INTEGER{}, nullptr, FILE_END)) {
        aError = LastErrorText();
        return false;
    }
    return true;
}

bool TLogFile::WriteAll(const char* aData, std::size_t aSize, std::size_t aPieceSize, std::size_t& aWritten,
                        std::string& aError)
{
    aWritten = 0;
    const std::size_t pieceLimit = std::min<std::size_t>(std::max<std::size_t>(aPieceSize, 1), MAXDWORD);
    while (aWritten < aSize) {
        const auto piece = static_cast<DWORD>(std::min(pieceLimit, aSize - aWritten));
        DWORD n = 0;
        if (!::WriteFile(AsHandle(FHandle), aData + aWritten, piece, &n, nullptr)) {
            aError = LastErrorText();
            return false;
        }
        if (n == 0) { // a disk file that takes nothing and reports no error: never loop on it
            aError = SystemErrorText(ERROR_DISK_FULL);
            return false;
        }
        aWritten += n;
    }
    return true;
}

bool TLogFile::IsAt(const std::string& aPath) const
{
    if (FHandle == kNone)
        return false;
    // Attributes only: no data access, so the share mode of the open log does not refuse it. A
    // link is followed, as it is when the file is opened.
    HANDLE h = ::CreateFileW(SystemPath(aPath).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION onDisk{}, open{};
    const bool same = Identity(h, onDisk) && Identity(AsHandle(FHandle), open) &&
        onDisk.dwVolumeSerialNumber == open.dwVolumeSerialNumber && onDisk.nFileIndexHigh == open.nFileIndexHigh &&
        onDisk.nFileIndexLow == open.nFileIndexLow;
    ::CloseHandle(h);
    return same;
}

void TLogFile::CloseAndRemove(const std::string& aPath)
{
    const bool remove = IsAt(aPath);
    // The open file shares no deletion, not even with this process: close it first.
    Close();
    if (remove)
        ::DeleteFileW(SystemPath(aPath).c_str());
}

void TLogFile::Close()
{
    if (FHandle != kNone) {
        ::CloseHandle(AsHandle(FHandle));
        FHandle = kNone;
    }
}

TLogFolder::~TLogFolder() = default;

bool TLogFolder::List(const std::string& aPath, std::vector<std::string>& aNames, std::string& aError)
{
    FPath = aPath;
    aNames.clear();
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileExW(Join(aPath, "*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return true; // a folder without even "." (a drive's root that is empty)
        aError = LastErrorText();
        return false;
    }
    bool ok = true;
    do {
        aNames.push_back(Narrow(data.cFileName));
    } while (::FindNextFileW(find, &data));
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        aError = LastErrorText();
        ok = false;
    }
    ::FindClose(find);
    return ok;
}

bool TLogFolder::CreationTime(const std::string& aName, std::int64_t& aUnixMs, std::string& aError) const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Join(FPath, aName).c_str(), GetFileExInfoStandard, &data)) {
        aError = LastErrorText();
        return false;
    }
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
    const auto sinceEpoch = static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kUnixEpochAsFileTime);
    aUnixMs = sinceEpoch >= 0 ? sinceEpoch / 10000 : -((-sinceEpoch + 9999) / 10000);
    return true;
}

// A file that another writer holds shares no deletion, so DeleteFileW refuses it by itself.
bool TLogFolder::HeldByOther(const std::string&) const { return false; }

bool TLogFolder::Remove(const std::string& aName) const { return ::DeleteFileW(Join(FPath, aName).c_str()) != 0; }

std::tm LocalCalendarTime(std::time_t aUnixSeconds)
{
    std::tm tm{};
    if (::localtime_s(&tm, &aUnixSeconds) != 0)
        tm = std::tm{};
    return tm;
}

std::uint64_t SystemThreadId() { return ::GetCurrentThreadId(); }

bool IsExistingFolder(const std::string& aPath)
{
    const DWORD attributes = ::GetFileAttributesW(SystemPath(aPath).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
