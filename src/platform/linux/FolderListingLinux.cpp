// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"
#include "platform/linux/PosixPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ListFolder(const std::string& aPath, TListWhat aWhat,
                const std::function<void(std::string_view aName, std::int64_t aSize)>& aEntry)
{
    // Opened component by component, so that any path length works; the folder itself is not
    // entered through a link.
    TFd dirFd = OpenDirectory(aPath, O_NOFOLLOW);
    if (!dirFd.Valid())
        return false;
    const int fd = dirFd.Get();
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    const bool wantFolders = aWhat == TListWhat::lwFolders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        std::int64_t size = 0;
        // Sizes are needed only for files; a folder listing stats only what the listing cannot type.
        if (type == DT_UNKNOWN || (type == DT_REG && !wantFolders)) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the listing
            if (S_ISDIR(st.st_mode))
                type = DT_DIR;
            else if (S_ISREG(st.st_mode))
                size = st.st_size;
            else
                type = DT_LNK; // any other kind counts as an empty file
        }
        if ((type == DT_DIR) == wantFolders)
            aEntry(std::string_view(name), wantFolders ? 0 : size);
    }
    ::closedir(dir);
    return true;
}
