// SPDX-License-Identifier: GPL-3.0-or-later
// Deletion on Windows: a collected path is reached one name at a time from its drive root, each
// name's own attributes are read from its folder's listing (a reparse point is never followed),
// and every folder on the way is opened as a handle that does not follow one either. A folder
// being emptied is listed through its open handle, and before each file the worker asks whether
// the folder's path still leads to that same handle's folder (volume serial number and file
// index), so a folder swapped for a junction or moved away is noticed between two files. Files
// are removed with DeleteFileW, which never removes a folder and fails on a read-only file.
#include "platform/FileDeletion.h"

#include "platform/LongPath.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <cerrno>

namespace {

bool IsNotFound(DWORD aError)
{
    return aError == ERROR_FILE_NOT_FOUND || aError == ERROR_PATH_NOT_FOUND || aError == ERROR_DIRECTORY ||
        aError == ERROR_INVALID_DRIVE || aError == ERROR_INVALID_NAME;
}

// A folder reparse point that stands for another volume: such a mount point is never removed or
// entered.
bool IsVolumeMountPoint(const std::wstring& aPath, DWORD aTag)
{
    if (aTag != IO_REPARSE_TAG_MOUNT_POINT)
        return false;
    wchar_t volume[64];
    return ::GetVolumeNameForVolumeMountPointW(JoinWide(aPath, L"").c_str(), volume, 64) != 0;
}

// The parts of a path after its root, without empty ones and ".".
std::vector<std::string> SplitNames(std::string_view aPath)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < aPath.size()) {
        std::size_t end = aPath.find_first_of("\\/", pos);
        if (end == std::string_view::npos)
            end = aPath.size();
        const std::string_view part = aPath.substr(pos, end - pos);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        pos = end + 1;
    }
    return parts;
}

} // namespace

struct TDeletionFolder::TImpl {
    TWinHandle FHandle;
    std::wstring FPath; // long form; a drive root keeps its backslash
    TWinFileId FId;
};

TDeletionFolder::TDeletionFolder() = default;
TDeletionFolder::~TDeletionFolder() = default;
TDeletionFolder::TDeletionFolder(TDeletionFolder&&) noexcept = default;
TDeletionFolder& TDeletionFolder::operator=(TDeletionFolder&&) noexcept = default;

bool TDeletionFolder::Valid() const { return FImpl && FImpl->FHandle.Valid(); }

bool TDeletionFolder::List(std::vector<TDeletionEntry>& aEntries, int& aError) const
{
    aEntries.clear();
    aError = 0;
    if (!Valid()) {
        aError = EBADF;
        return false;
    }
    const DWORD error =
        ListFolderHandle(FImpl->FHandle.Get(), [&aEntries](std::wstring_view aName, DWORD aAttributes, std::int64_t) {
            // A folder that is a reparse point is an entry like a link: removed itself, never entered.
            aEntries.push_back({Narrow(aName), IsPlainFolder(aAttributes)});
        });
    aError = ErrnoFromWin32(error);
    return error == 0;
}

int TDeletionFolder::DeleteEntry(const std::string& aName, std::int64_t& aBytes) const
{
    aBytes = 0;
    if (!Valid())
        return EBADF;
    const std::wstring path = JoinWide(FImpl->FPath, Widen(aName));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool plainFile = ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (::DeleteFileW(path.c_str())) {
        if (plainFile)
            aBytes =
                static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        return ErrnoFromWin32(error);
    // Access is denied for a read-only file, a file in use, and for anything that is a folder.
    DWORD attributes = 0;
    DWORD tag = 0;
    DWORD findError = 0;
    if (!EntryAttributes(path, attributes, tag, findError))
        return IsNotFound(findError) ? ENOENT : EACCES;
    if (IsPlainFolder(attributes))
        return EISDIR;
    if (IsReparseFolder(attributes)) {
        // A directory symbolic link or a junction is removed itself, as a link is; its target is
        // never touched. A volume's mount point and other kinds of reparse point stay.
        const bool isLink =
            tag == IO_REPARSE_TAG_SYMLINK || (tag == IO_REPARSE_TAG_MOUNT_POINT && !IsVolumeMountPoint(path, tag));
        if (!isLink)
            return EACCES;
        return ::RemoveDirectoryW(path.c_str()) ? 0 : ErrnoFromWin32(::GetLastError());
    }
    return EACCES;
}

TSubFolderOpen TDeletionFolder::OpenSubFolder(const std::string& aName, TDeletionFolder& aSub) const
{
    aSub = TDeletionFolder();
    if (!Valid())
        return TSubFolderOpen::soFailed;
    std::wstring path = JoinWide(FImpl->FPath, Widen(aName));
    DWORD attributes = 0;
    DWORD tag = 0;
    DWORD error = 0;
    if (!EntryAttributes(path, attributes, tag, error))
        return IsNotFound(error) ? TSubFolderOpen::soMissing : TSubFolderOpen::soFailed;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TSubFolderOpen::soNotFolder;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return IsVolumeMountPoint(path, tag) ? TSubFolderOpen::soOtherMount : TSubFolderOpen::soNotFolder;
    TWinHandle handle = OpenFolderHandle(path, error);
    if (!handle.Valid())
        return IsNotFound(error) ? TSubFolderOpen::soMissing : TSubFolderOpen::soFailed;
    const TWinFileId id = FileIdOf(handle.Get());
    if (!id.FValid)
        return TSubFolderOpen::soFailed;
    if (!IsPlainFolder(id.FAttributes))
        return TSubFolderOpen::soNotFolder; // swapped for a link since it was examined
    if (id.FVolume != FImpl->FId.FVolume)
        return TSubFolderOpen::soOtherMount;
    auto impl = std::make_unique<TImpl>();
    impl->FHandle = std::move(handle);
    impl->FPath = std::move(path);
    impl->FId = id;
    aSub.FImpl = std::move(impl);
    return TSubFolderOpen::soFolder;
}

bool TDeletionFolder::StillInPlace() const
{
    if (!Valid())
        return false;
    // The path by which its files are deleted must still lead to the very folder that is open.
    DWORD error = 0;
    const TWinHandle now = OpenFolderHandle(FImpl->FPath, error);
    if (!now.Valid())
        return false;
    const TWinFileId id = FileIdOf(now.Get());
    return id.SameAs(FImpl->FId) && IsPlainFolder(id.FAttributes);
}

TCollectedKind OpenCollectedItem(const std::string& aPath, TDeletionFolder& aFolder, TDeletionFolder& aHolder,
                                 std::string& aName)
{
    aFolder = TDeletionFolder();
    aHolder = TDeletionFolder();
    aName.clear();
    if (aPath.empty())
        return TCollectedKind::ckMissing;
    const std::string path = AddLongPathPrefix(aPath);
    const std::size_t rootLength = LongRootLength(path);
    if (rootLength == 0)
        return TCollectedKind::ckUnreachable;
    const std::vector<std::string> parts = SplitNames(std::string_view(path).substr(rootLength));
    for (const std::string& part : parts)
        if (part == "..")
            return TCollectedKind::ckUnreachable; // a collected path is a clean key

    auto current = std::make_unique<TDeletionFolder::TImpl>();
    current->FPath = JoinWide(Widen(path.substr(0, rootLength)), L"");
    DWORD error = 0;
    current->FHandle = OpenFolderHandle(current->FPath, error);
    if (!current->FHandle.Valid())
        return IsNotFound(error) ? TCollectedKind::ckMissing : TCollectedKind::ckUnreachable;
    current->FId = FileIdOf(current->FHandle.Get());
    if (!current->FId.FValid)
        return TCollectedKind::ckUnreachable;
    if (parts.empty()) {
        aFolder.FImpl = std::move(current);
        return TCollectedKind::ckFolder;
    }

    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::wstring next = JoinWide(current->FPath, Widen(parts[i]));
        DWORD attributes = 0;
        DWORD tag = 0;
        if (!EntryAttributes(next, attributes, tag, error))
            return IsNotFound(error) ? TCollectedKind::ckMissing : TCollectedKind::ckUnreachable;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (last && IsReparseFolder(attributes) && IsVolumeMountPoint(next, tag))
                return TCollectedKind::ckOtherMount;
            return TCollectedKind::ckLink;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!last)
                return TCollectedKind::ckMissing; // a file where a folder was
            aName = parts[i];
            aHolder.FImpl = std::move(current);
            return TCollectedKind::ckFile;
        }
        auto folder = std::make_unique<TDeletionFolder::TImpl>();
        folder->FHandle = OpenFolderHandle(next, error);
        if (!folder->FHandle.Valid())
            return IsNotFound(error) ? TCollectedKind::ckMissing : TCollectedKind::ckUnreachable;
        folder->FId = FileIdOf(folder->FHandle.Get());
        // The folder opened must be the one examined: a swap in between is not worked on.
        if (!folder->FId.FValid || !IsPlainFolder(folder->FId.FAttributes))
            return TCollectedKind::ckUnreachable;
        if (folder->FId.FVolume != current->FId.FVolume)
            return TCollectedKind::ckOtherMount;
        folder->FPath = std::move(next);
        current = std::move(folder);
    }
    aFolder.FImpl = std::move(current);
    return TCollectedKind::ckFolder;
}
