// SPDX-License-Identifier: GPL-3.0-or-later
// One folder's entries on Windows: the folder is opened without following a reparse point and
// listed through its handle, so sizes and kinds come from the listing itself.
#include "platform/FolderListing.h"

#include "platform/LongPath.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

bool ListFolder(const std::string& aPath, TListWhat aWhat,
                const std::function<void(std::string_view aName, std::int64_t aSize)>& aEntry)
{
    if (aPath.empty())
        return false;
    std::string path = AddLongPathPrefix(aPath);
    const std::size_t root = LongRootLength(path);
    while (path.size() > root && path.back() == '\\')
        path.pop_back();
    const bool isRoot = root > 0 && root >= path.size();
    if (isRoot && path.back() != '\\')
        path += '\\'; // "\\?\C:" names the volume, "\\?\C:\" its root folder
    const std::wstring wide = Widen(path);
    if (!isRoot) {
        // A folder that is a reparse point is a link here, as everywhere: not listed.
        DWORD attributes = 0;
        DWORD tag = 0;
        DWORD error = 0;
        if (!EntryAttributes(wide, attributes, tag, error) || !IsPlainFolder(attributes))
            return false;
    }
    DWORD error = 0;
    TWinHandle folder = OpenFolderHandle(wide, error);
    if (!folder.Valid())
        return false;
    const TWinFileId id = FileIdOf(folder.Get());
    if (!id.FValid || !(id.FAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!isRoot && (id.FAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    const bool wantFolders = aWhat == TListWhat::lwFolders;
    std::string name;
    error = ListFolderHandle(folder.Get(), [&](std::wstring_view aName, DWORD aAttributes, std::int64_t aSize) {
        if (IsPlainFolder(aAttributes) != wantFolders)
            return;
        name = Narrow(aName);
        // A folder that is a reparse point is a file of size 0, like a link.
        const std::int64_t size = wantFolders || (aAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : aSize;
        aEntry(name, size);
    });
    // A listing cut short still reported what it found; only a folder that cannot be opened fails.
    (void)error;
    return true;
}
