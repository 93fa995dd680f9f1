// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces that the Windows file-system code shares: folders opened as handles that never
// follow a reparse point and listed through the handle, the entry's own attributes, path joining
// in long-path form, and Win32 error codes in the errno-style numbers that callers expect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <windows.h>

// Owns a Win32 file handle.
class TWinHandle {
public:
    TWinHandle() = default;
    explicit TWinHandle(HANDLE aHandle) : FHandle(aHandle) {}
    ~TWinHandle() { Close(); }
    TWinHandle(TWinHandle&& aOther) noexcept : FHandle(aOther.Release()) {}
    TWinHandle& operator=(TWinHandle&& aOther) noexcept
    {
        if (this != &aOther) {
            Close();
            FHandle = aOther.Release();
        }
        return *this;
    }
    TWinHandle(const TWinHandle&) = delete;
    TWinHandle& operator=(const TWinHandle&) = delete;

    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    HANDLE Get() const { return FHandle; }
    HANDLE Release()
    {
        HANDLE handle = FHandle;
        FHandle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Close()
    {
        if (Valid())
            ::CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// The identity of an open file or folder: its volume's serial number and its file index.
struct TWinFileId {
    DWORD FVolume = 0;
    std::uint64_t FIndex = 0;
    DWORD FAttributes = 0;
    bool FValid = false;
    bool SameAs(const TWinFileId& aOther) const
    {
        return FValid && aOther.FValid && FVolume == aOther.FVolume && FIndex == aOther.FIndex;
    }
};
TWinFileId FileIdOf(HANDLE aHandle);

// Opens the folder aPath (long form, UTF-16) for listing, sharing read, write and delete, and
// without following a reparse point in its last name. aError gets GetLastError on failure.
TWinHandle OpenFolderHandle(const std::wstring& aPath, DWORD& aError);

// One entry of a listing. aSize is the logical length the listing reports.
using TWinEntryFn = std::function<void(std::wstring_view aName, DWORD aAttributes, std::int64_t aSize)>;

// Lists the open folder aFolder from its start ("." and ".." left out). Returns 0 at the end of
// the listing, else the Win32 error that cut it short. aStop, when given, is asked between
// batches of entries and ends the listing early (with 0).
DWORD ListFolderHandle(HANDLE aFolder, const TWinEntryFn& aEntry, const std::function<bool()>& aStop = {});

// What a listing tells of one entry beyond its name.
struct TWinEntryFacts {
    DWORD Attributes = 0;
    std::int64_t Size = 0;      // logical length
    std::int64_t Allocated = 0; // space taken on the drive
    std::int64_t LastWrite = 0; // FILETIME: 100 ns units since 1601-01-01 UTC
};
using TWinEntryFactsFn = std::function<void(std::wstring_view aName, const TWinEntryFacts& aFacts)>;
// ListFolderHandle, with every fact the listing gives.
DWORD ListFolderHandleFacts(HANDLE aFolder, const TWinEntryFactsFn& aEntry, const std::function<bool()>& aStop = {});
// A FILETIME as seconds since 1970-01-01 UTC (rounded down).
std::int64_t UnixSecondsOf(std::int64_t aFileTime);

// The attributes of the entry aPath itself (a reparse point is not followed), and its reparse
// tag (0 unless it is a reparse point whose entry can be read). False with aError set when it
// cannot be found or read.
bool EntryAttributes(const std::wstring& aPath, DWORD& aAttributes, DWORD& aTag, DWORD& aError);

// True for a folder entry that is a reparse point (junction, symbolic link, mount point, cloud
// placeholder): never entered.
inline bool IsReparseFolder(DWORD aAttributes)
{
    return (aAttributes & FILE_ATTRIBUTE_DIRECTORY) && (aAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
inline bool IsPlainFolder(DWORD aAttributes)
{
    return (aAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(aAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The system's full form of a relative or unclean path (current folder, ".", ".." and the drive's
// own current folder for "C:name"); "" when the system cannot make one.
std::wstring FullPathName(const std::wstring& aPath);

// aFolder, a backslash unless it already ends with one, and aName.
std::wstring JoinWide(const std::wstring& aFolder, std::wstring_view aName);
std::string JoinPath(const std::string& aFolder, std::string_view aName);

// The length of the root part of a long path: "\\?\C:\" (or "\\?\C:" at the end of the path),
// "\\?\UNC\server\share\", "\\?\Volume{...}\"; 0 when aPath has no long-path prefix.
std::size_t LongRootLength(std::string_view aPath);

// The errno-style number (ENOENT, EACCES, EISDIR, ...) closest to a Win32 error code, and the
// Win32 code that stands for an errno-style number (for the system's text of it).
int ErrnoFromWin32(DWORD aError);
DWORD Win32FromErrno(int aErrno);
