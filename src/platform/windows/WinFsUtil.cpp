// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/WinFsUtil.h"

#include <cerrno>
#include <vector>

TWinFileId FileIdOf(HANDLE aHandle)
{
    TWinFileId id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(aHandle, &info))
        return id;
    id.FVolume = info.dwVolumeSerialNumber;
    id.FIndex = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.FAttributes = info.dwFileAttributes;
    id.FValid = true;
    return id;
}

TWinHandle OpenFolderHandle(const std::wstring& aPath, DWORD& aError)
{
    TWinHandle handle(::CreateFileW(aPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    aError = handle.Valid() ? 0 : ::GetLastError();
    return handle;
}

namespace {

// Reads the listing in batches of the record type TInfo (restart class first); false with the
// error when the very first batch fails, so that the caller may try another record type.
template <typename TInfo>
DWORD ListWith(HANDLE aFolder, FILE_INFO_BY_HANDLE_CLASS aRestart, FILE_INFO_BY_HANDLE_CLASS aNext,
               const TWinEntryFactsFn& aEntry, const std::function<bool()>& aStop, bool& aFirstFailed)
{
    // One buffer per thread, reused: a listing costs no allocation of its own.
    thread_local std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    aFirstFailed = false;
    for (bool first = true;; first = false) {
        if (aStop && aStop())
            return 0;
        if (!::GetFileInformationByHandleEx(aFolder, first ? aRestart : aNext, buffer.data(), bytes)) {
            const DWORD error = ::GetLastError();
            aFirstFailed = first;
            // A folder without even "." and ".." (an empty drive root) reports that it has no files.
            return error == ERROR_NO_MORE_FILES || (first && error == ERROR_FILE_NOT_FOUND) ? 0 : error;
        }
        const char* at = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const TInfo*>(at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                aEntry(name,
                       {entry->FileAttributes, entry->EndOfFile.QuadPart, entry->AllocationSize.QuadPart,
                        entry->LastWriteTime.QuadPart});
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

} // namespace

DWORD ListFolderHandle(HANDLE aFolder, const TWinEntryFn& aEntry, const std::function<bool()>& aStop)
{
    return ListFolderHandleFacts(
        aFolder,
        [&aEntry](std::wstring_view aName, const TWinEntryFacts& aFacts) {
            aEntry(aName, aFacts.Attributes, aFacts.Size);
        },
        aStop);
}

std::int64_t UnixSecondsOf(std::int64_t aFileTime)
{
    constexpr std::int64_t kUnitsPerSecond = 10'000'000;
    constexpr std::int64_t kFrom1601To1970 = 11'644'473'600;
    const std::int64_t seconds = aFileTime / kUnitsPerSecond - (aFileTime % kUnitsPerSecond < 0 ? 1 : 0);
    return seconds - kFrom1601To1970;
}

DWORD ListFolderHandleFacts(HANDLE aFolder, const TWinEntryFactsFn& aEntry, const std::function<bool()>& aStop)
{
    // The full records are the lean ones (no short name, no file id); systems and redirectors
    // that do not know them get the older records that carry both.
    bool firstFailed = false;
    const DWORD error = ListWith<FILE_FULL_DIR_INFO>(aFolder, FileFullDirectoryRestartInfo, FileFullDirectoryInfo,
                                                     aEntry, aStop, firstFailed);
    if (!firstFailed ||
        (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_LEVEL &&
         error != ERROR_INVALID_FUNCTION))
        return error;
    return ListWith<FILE_ID_BOTH_DIR_INFO>(aFolder, FileIdBothDirectoryRestartInfo, FileIdBothDirectoryInfo, aEntry,
                                           aStop, firstFailed);
}

bool EntryAttributes(const std::wstring& aPath, DWORD& aAttributes, DWORD& aTag, DWORD& aError)
{
    // The attributes of a reparse point are its own (the system does not follow it here), and
    // reading them needs no right to list the folder that holds it.
    aTag = 0;
    aAttributes = ::GetFileAttributesW(aPath.c_str());
    if (aAttributes == INVALID_FILE_ATTRIBUTES) {
        aError = ::GetLastError();
        return false;
    }
    aError = 0;
    if (aAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Its kind (junction or volume mount point, symbolic link, ...) comes with its entry.
        WIN32_FIND_DATAW data{};
        const HANDLE find =
            ::FindFirstFileExW(aPath.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
        if (find != INVALID_HANDLE_VALUE) {
            ::FindClose(find);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                aTag = data.dwReserved0;
        }
    }
    return true;
}

std::wstring JoinWide(const std::wstring& aFolder, std::wstring_view aName)
{
    std::wstring path;
    path.reserve(aFolder.size() + 1 + aName.size());
    path = aFolder;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += aName;
    return path;
}

std::wstring FullPathName(const std::wstring& aPath)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFullPathNameW(aPath.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

std::string JoinPath(const std::string& aFolder, std::string_view aName)
{
    std::string path;
    path.reserve(aFolder.size() + 1 + aName.size());
    path = aFolder;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += aName;
    return path;
}

std::size_t LongRootLength(std::string_view aPath)
{
    constexpr std::string_view kPrefix = "\\\\?\\";
    if (!aPath.starts_with(kPrefix))
        return 0;
    std::size_t pos = kPrefix.size();
    // "UNC\server\share" is the root of a network path; any other first name (a drive "C:", a
    // volume "Volume{...}") is the root by itself.
    int names = 1;
    if (aPath.size() >= pos + 4 && (aPath.substr(pos, 4) == "UNC\\" || aPath.substr(pos, 4) == "unc\\"))
        names = 3;
    for (int i = 0; i < names; ++i) {
        const std::size_t slash = aPath.find('\\', pos);
        if (slash == std::string_view::npos)
            return aPath.size();
        pos = slash + 1;
    }
    return pos;
}

namespace {

struct TErrorPair {
    DWORD FWin32;
    int FErrno;
};

// Both directions read this table; the first row of an errno-style number is the code that
// stands for it.
constexpr TErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_CRC, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_NOT_READY, EIO},
};

} // namespace

int ErrnoFromWin32(DWORD aError)
{
    if (aError == 0)
        return 0;
    for (const TErrorPair& pair : kErrors)
        if (pair.FWin32 == aError)
            return pair.FErrno;
    return EIO;
}

DWORD Win32FromErrno(int aErrno)
{
    for (const TErrorPair& pair : kErrors)
        if (pair.FErrno == aErrno)
            return pair.FWin32;
    return 0;
}
