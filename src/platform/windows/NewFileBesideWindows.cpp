// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no unnamed files: the new file gets a short hidden name in the target's folder and
// is marked for deletion at once, so that the system removes it when its handle closes, also
// when the process is ended (Ctrl+C, a kill, a closed console) and no handler runs. Putting it in
// place takes the mark off and renames the open file over the target in one step.
#include "platform/NewFileBeside.h"

#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace {

HANDLE HandleOf(std::intptr_t aHandle)
{
    return reinterpret_cast<HANDLE>(aHandle); // NOLINT(performance-no-int-to-ptr)
}

// A short hidden name, likely free.
std::string ShortName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = ".quarvel-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Marks the open file aFile for deletion when its last handle closes, or takes the mark off.
bool MarkForDeletion(HANDLE aFile, bool aDelete)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = aDelete ? TRUE : FALSE;
    return ::SetFileInformationByHandle(aFile, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The longest name the file system of aFolder takes, in UTF-16 units; 0 when it cannot tell.
DWORD NameMaxOf(const std::string& aFolder)
{
    std::wstring root(MAX_PATH + 1, L'\0');
    const std::wstring folder = Widen(AddLongPathPrefix(aFolder));
    if (!::GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return 0;
    DWORD nameMax = 0;
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &nameMax, nullptr, nullptr, 0))
        return 0;
    return nameMax;
}

} // namespace

TWriteTarget ExamineWriteTarget(const std::string& aPath)
{
    TWriteTarget target;
    target.Path = aPath;
    if (aPath.empty()) {
        target.Kind = TTargetKind::tkNoFolder;
        target.Error = ENOENT;
        return target;
    }
    if (aPath.back() == '\\' || aPath.back() == '/') {
        target.Kind = TTargetKind::tkFolder;
        return target;
    }
    const std::string folder = ParentFolderOf(aPath, ".");
    const DWORD folderAttributes = ::GetFileAttributesW(Widen(AddLongPathPrefix(folder)).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const DWORD error = ::GetLastError();
        target.Kind = TTargetKind::tkNoFolder;
        target.Error = folderAttributes != INVALID_FILE_ATTRIBUTES           ? ENOTDIR
            : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                             : ErrnoFromWin32(error);
        if (target.Error != ENOENT && target.Error != ENOTDIR)
            target.Kind = TTargetKind::tkUnexamined;
        return target;
    }
    if (const DWORD nameMax = NameMaxOf(folder); nameMax > 0 && Widen(LastPathComponent(aPath)).size() > nameMax) {
        target.Kind = TTargetKind::tkNameTooLong;
        target.NameMax = nameMax;
        return target;
    }
    const std::wstring wide = Widen(AddLongPathPrefix(aPath));
    DWORD attributes = 0;
    DWORD tag = 0;
    DWORD error = 0;
    if (!EntryAttributes(wide, attributes, tag, error)) {
        target.Kind = error == ERROR_FILE_NOT_FOUND ? TTargetKind::tkNew
            : error == ERROR_FILENAME_EXCED_RANGE   ? TTargetKind::tkNameTooLong
                                                    : TTargetKind::tkUnexamined;
        target.Error = ErrnoFromWin32(error);
        return target;
    }
    // The file a link leads to is written, and the link stays a link; a device (NUL, CON) is no
    // file on a disk.
    const TWinHandle file(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) {
        const DWORD openError = ::GetLastError();
        target.Kind =
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? TTargetKind::tkDanglingLink : TTargetKind::tkUnexamined;
        target.Error = ErrnoFromWin32(openError);
        return target;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::wstring final(32768, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                         FILE_NAME_NORMALIZED);
        BY_HANDLE_FILE_INFORMATION info{};
        if (length == 0 || length >= final.size() || !::GetFileInformationByHandle(file.Get(), &info)) {
            target.Kind = TTargetKind::tkUnexamined;
            target.Error = ErrnoFromWin32(::GetLastError());
            return target;
        }
        final.resize(length);
        target.Path = Narrow(final);
        attributes = info.dwFileAttributes;
    }
    target.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TTargetKind::tkFolder
        : ::GetFileType(file.Get()) != FILE_TYPE_DISK     ? TTargetKind::tkSpecial
                                                          : TTargetKind::tkFile;
    return target;
}

std::unique_ptr<TNewFileBeside> TNewFileBeside::Create(const std::string& aTarget, TFileError& aError)
{
    const std::string folder = ParentFolderOf(aTarget, ".");
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::string name = ShortName();
        const HANDLE file = ::CreateFileW(Widen(AddLongPathPrefix(JoinPath(folder, name))).c_str(),
                                          GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            continue;
        }
        if (!MarkForDeletion(file, true)) {
            error = ::GetLastError();
            ::CloseHandle(file); // not marked: it cannot be left be
            ::DeleteFileW(Widen(AddLongPathPrefix(JoinPath(folder, name))).c_str());
            break;
        }
        std::unique_ptr<TNewFileBeside> made(new TNewFileBeside(reinterpret_cast<std::intptr_t>(file), aTarget));
        made->FName = name;
        return made;
    }
    aError = {error == ERROR_PATH_NOT_FOUND ? ENOENT : ErrnoFromWin32(error), folder};
    return nullptr;
}

TNewFileBeside::~TNewFileBeside()
{
    // Not in place: the mark for deletion removes it now.
    ::CloseHandle(HandleOf(FHandle));
}

TFileError TNewFileBeside::PutInPlace()
{
    const HANDLE file = HandleOf(FHandle);
    const std::wstring target = Widen(AddLongPathPrefix(FTarget));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.data(), target.size() * sizeof(wchar_t));
    if (!MarkForDeletion(file, false))
        return {ErrnoFromWin32(::GetLastError()), FTarget};
    if (!::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = ::GetLastError();
        MarkForDeletion(file, true);
        return {ErrnoFromWin32(error), FTarget};
    }
    FInPlace = true;
    FName.clear();
    // The new entry lasts once the file's data and its entry are on disk.
    ::FlushFileBuffers(file);
    return {};
}
