// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounted file system an open file or folder belongs to: the mount id where the kernel
// reports it (it also tells bind mounts of the same device apart), else the device number.
#pragma once

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

struct TMountIdentity {
    std::uint64_t FMount = 0;
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    bool FHasMount = false;
    bool FValid = false;

    bool SameAs(const TMountIdentity& aOther) const
    {
        if (FHasMount && aOther.FHasMount)
            return FMount == aOther.FMount;
        return FDevice == aOther.FDevice;
    }
};

// The device number as stat gives it (st_dev) for an identity read with statx.
inline std::uint64_t DeviceNumberOf(const TMountIdentity& aId)
{
    return static_cast<std::uint64_t>(
        makedev(static_cast<unsigned>(aId.FDevice >> 32), static_cast<unsigned>(aId.FDevice & 0xFFFFFFFFu)));
}

inline TMountIdentity IdentityFromStatx(const struct statx& aStx)
{
    TMountIdentity id;
    id.FDevice = (std::uint64_t{aStx.stx_dev_major} << 32) | aStx.stx_dev_minor;
    id.FHasMount = (aStx.stx_mask & STATX_MNT_ID) != 0;
    id.FMount = aStx.stx_mnt_id;
    id.FInode = aStx.stx_ino;
    id.FValid = true;
    return id;
}

// Works on any descriptor, O_PATH ones included; FValid is false if the kernel cannot tell.
inline TMountIdentity IdentityOf(int aFd)
{
    struct statx stx {};
    if (statx(aFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID, &stx) != 0)
        return {};
    return IdentityFromStatx(stx);
}

// A folder's own size and space, read with its identity in the same call.
struct TOwnFacts {
    std::int64_t FSize = 0;
    std::int64_t FAllocated = 0;
};

// IdentityOf, with the folder's own size and space in aFacts.
inline TMountIdentity IdentityOf(int aFd, TOwnFacts& aFacts)
{
    struct statx stx {};
    constexpr unsigned kMask = STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_SIZE | STATX_BLOCKS;
    if (statx(aFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kMask, &stx) != 0)
        return {};
    aFacts.FSize = static_cast<std::int64_t>(stx.stx_size);
    aFacts.FAllocated = static_cast<std::int64_t>(stx.stx_blocks) * 512;
    return IdentityFromStatx(stx);
}

// The mount an entry of the open folder aDir belongs to, with links not followed and automounts
// not triggered: a folder on which another file system is mounted shows that file system's
// device and mount. FValid false, with aError set, when it cannot be examined.
inline TMountIdentity IdentityOfEntry(int aDir, const char* aName, int& aError)
{
    struct statx stx {};
    if (statx(aDir, aName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &stx) != 0) {
        aError = errno;
        return {};
    }
    return IdentityFromStatx(stx);
}
