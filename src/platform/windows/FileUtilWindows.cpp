// SPDX-License-Identifier: GPL-3.0-or-later
// Small file operations on Windows. Paths are used in long form; error numbers are the
// errno-style ones the callers share with Linux, and their text is the system's own.
#include "platform/FileUtil.h"

#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/ReadBounded.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

TFileError Fail(int aCode, const std::string& aPath) { return TFileError{aCode, aPath}; }
TFileError FailWin32(DWORD aError, const std::string& aPath) { return Fail(ErrnoFromWin32(aError), aPath); }

// aPath with a symbolic link in its last name followed to the file it names (so that the file
// gets the new content and the link stays); aPath itself when it is no link or does not exist.
std::string FollowLink(const std::string& aPath, int& aError)
{
    const std::wstring wide = Widen(aPath);
    DWORD attributes = 0;
    DWORD tag = 0;
    DWORD error = 0;
    // Any failure to read the attributes, a missing file included, leaves aPath unchanged; only a
    // reparse point goes on to be resolved, and the error from the look-up is dropped here.
    if (!EntryAttributes(wide, attributes, tag, error) || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return aPath;
    // Access 0 reads no data; without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link to
    // its target, and FILE_FLAG_BACKUP_SEMANTICS lets the handle open a folder as well.
    TWinHandle file(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) {
        const DWORD openError = ::GetLastError();
        if (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND)
            return aPath; // a dangling link: written as it is
        aError = ErrnoFromWin32(openError);
        return {};
    }
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file.Get(), target.data(), static_cast<DWORD>(target.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            aError = ErrnoFromWin32(::GetLastError());
            return {};
        }
        // On success n counts the characters without the closing NUL and is below the buffer size;
        // otherwise it is the size needed with the NUL, so a 300-character path in the 260-wide
        // buffer returns 301 and the loop retries with 302.
        if (n < target.size()) {
            target.resize(n);
            return AddLongPathPrefix(Narrow(target));
        }
        target.resize(n + 1);
    }
}

} // namespace

std::string TFileError::Text() const
{
    if (Code == 0)
        return {};
    // The stored errno-style code is mapped back to a Windows code for the system's message; when
    // none matches (0), the C library's text is used instead.
    const DWORD code = Win32FromErrno(Code);
    std::string text = code != 0 ? SystemErrorText(code) : std::string(std::strerror(Code));
    if (!Path.empty())
        text += ": " + Path;
    return text;
}

TFileError ReadSmallFile(const std::string& aPath, std::string& aText, std::size_t aLimit)
{
    aText.clear();
    if (aPath.empty())
        return Fail(ENOENT, aPath);
    // The sharing flags let other programs keep the file open, write to it or delete it while it
    // is read; OPEN_EXISTING never creates it.
    TWinHandle file(::CreateFileW(Widen(AddLongPathPrefix(aPath)).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid())
        return FailWin32(::GetLastError(), aPath);
    // The reader for ReadBounded gives the bytes read, 0 at the end of the file, or -1 with aError
    // set to the errno-style code.
    const auto read = [&file](char* aBuffer, std::size_t aSize, int& aError) -> long {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), aBuffer, static_cast<DWORD>(aSize), &n, nullptr)) {
            aError = ErrnoFromWin32(::GetLastError());
            return -1;
        }
        return static_cast<long>(n);
    };
    const int err = ReadBounded(read, aText, aLimit);
    return err == 0 ? TFileError{} : Fail(err, aPath);
}

TFileError CreateFolders(const std::string& aPath)
{
    if (aPath.empty())
        return Fail(ENOENT, aPath);
    try {
        // Error paths are reported in the form the caller gave, long prefix only if it was there.
        const bool given = aPath.starts_with("\\\\?\\");
        const std::string path = AddLongPathPrefix(aPath);
        const auto shown = [&](const std::string& aPart) { return given ? aPart : RemoveLongPathPrefix(aPart); };
        const std::size_t root = LongRootLength(path);
        if (root == 0)
            return Fail(ENOENT, aPath);
        // Each prefix ending at a separator is created in turn, so "C:\a\b" creates "C:\a" and
        // then "C:\a\b" in long form; the slash > pos test skips empty parts from doubled
        // separators.
        for (std::size_t pos = root; pos < path.size();) {
            std::size_t slash = path.find_first_of("\\/", pos);
            if (slash == std::string::npos)
                slash = path.size();
            if (slash > pos) {
                const std::string part = path.substr(0, slash);
                if (!::CreateDirectoryW(Widen(part).c_str(), nullptr)) {
                    const DWORD error = ::GetLastError();
                    // An existing name is passed over here even when it is a file; the attribute
                    // check after the loop catches that case.
                    if (error != ERROR_ALREADY_EXISTS)
                        return FailWin32(error, shown(part));
                }
            }
            pos = slash + 1;
        }
        std::string full = path;
        // A path that is only a root gets its backslash so that the drive root itself is examined.
        if (full.size() == root && full.back() != '\\')
            full += '\\';
        const DWORD attributes = ::GetFileAttributesW(Widen(full).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return FailWin32(::GetLastError(), aPath);
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TFileError{} : Fail(ENOTDIR, aPath);
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM, aPath);
    }
}

// A temporary file that was prepared but never committed is removed.
TPendingFile::~TPendingFile()
{
    if (!FTemp.empty())
        ::DeleteFileW(Widen(FTemp).c_str());
}

TFileError TPendingFile::Prepare(const std::string& aPath, std::string_view aText, unsigned /*aNewFileMode*/)
{
    // Permission bits have no meaning here: a new file gets the folder's default security, and a
    // replaced file's attributes (hidden, system, archive) are carried over to the new content.
    if (!FTemp.empty()) {
        ::DeleteFileW(Widen(FTemp).c_str());
        FTemp.clear();
    }
    if (aPath.empty())
        return Fail(ENOENT, aPath);
    try {
        int linkError = 0;
        // The target is the file a link names, so Commit replaces that file and the link stays in
        // place.
        FTarget = FollowLink(AddLongPathPrefix(aPath), linkError);
        if (linkError != 0)
            return Fail(linkError, aPath);
        if (TFileError e = CreateFolders(ParentFolderOf(FTarget, "")))
            return e;
        const DWORD oldAttributes = ::GetFileAttributesW(Widen(FTarget).c_str());
        constexpr DWORD kKept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        // Only hidden, system, archive and not-indexed are carried over from an existing file; a
        // missing target or a folder gives none, and the file is then created as
        // FILE_ATTRIBUTE_NORMAL.
        const DWORD attributes = oldAttributes != INVALID_FILE_ATTRIBUTES && !(oldAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ? (oldAttributes & kKept)
            : 0;

        // A name of our own beside the target: process id and a counter make it unique, and
        // CREATE_NEW never opens someone else's file.
        static std::atomic<unsigned> counter{0};
        TWinHandle file;
        std::string temp;
        // Up to 100 names are tried; only a name already taken moves on to the next counter value,
        // any other error fails at once, and 100 collisions give EEXIST.
        for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
            temp = FTarget + "." + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".tmp";
            file = TWinHandle(::CreateFileW(Widen(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.Valid() && ::GetLastError() != ERROR_FILE_EXISTS)
                return FailWin32(::GetLastError(), FTarget);
        }
        if (!file.Valid())
            return Fail(EEXIST, FTarget);
        FTemp = temp;
        int err = 0;
        // Text is written in pieces of at most 1 MiB so each size fits a DWORD (2.5 MiB goes out
        // as 1, 1 and 0.5 MiB); a write that reports zero bytes counts as no space, so the loop
        // cannot spin.
        for (std::size_t done = 0; done < aText.size() && err == 0;) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(aText.size() - done, 1u << 20));
            DWORD written = 0;
            if (!::WriteFile(file.Get(), aText.data() + done, chunk, &written, nullptr))
                err = ErrnoFromWin32(::GetLastError());
            else if (written == 0)
                err = ENOSPC;
            else
                done += written;
        }
        // The content is flushed to disk before Commit renames it over the target.
        if (err == 0 && !::FlushFileBuffers(file.Get()))
            err = ErrnoFromWin32(::GetLastError());
        // The handle is closed so Commit can move the file; after a failed write FTemp stays set
        // and is removed by the destructor or the next Prepare.
        file.Close();
        return err == 0 ? TFileError{} : Fail(err, FTarget);
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM, aPath);
    }
}

TFileError TPendingFile::Commit()
{
    if (FTemp.empty())
        return Fail(EINVAL, FTarget);
    // A read-only file is not replaced behind the user's back (the system refuses it as well;
    // wine would not).
    const DWORD attributes = ::GetFileAttributesW(Widen(FTarget).c_str());
    // A read-only target is refused before the move.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(EACCES, FTarget);
    // The temporary file replaces the target in one rename, and MOVEFILE_WRITE_THROUGH returns
    // only once the move is flushed; on failure FTemp is kept for the destructor to delete.
    if (!::MoveFileExW(Widen(FTemp).c_str(), Widen(FTarget).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FailWin32(::GetLastError(), FTarget);
    // Clearing FTemp marks the change as committed: the destructor then deletes nothing, and a
    // second Commit returns EINVAL.
    FTemp.clear();
    return {};
}
