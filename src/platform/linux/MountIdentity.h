// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounted file system an open file or folder belongs to: the mount id where the kernel
// reports it (it also tells bind mounts of the same device apart), else the device number.
#pragma once

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>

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

// Works on any descriptor, O_PATH ones included; FValid is false if the kernel cannot tell.
inline TMountIdentity IdentityOf(int aFd)
{
    TMountIdentity id;
    struct statx stx {};
    if (statx(aFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID, &stx) == 0) {
        id.FDevice = (std::uint64_t{stx.stx_dev_major} << 32) | stx.stx_dev_minor;
        id.FHasMount = (stx.stx_mask & STATX_MNT_ID) != 0;
        id.FMount = stx.stx_mnt_id;
        id.FInode = stx.stx_ino;
        id.FValid = true;
    }
    return id;
}
