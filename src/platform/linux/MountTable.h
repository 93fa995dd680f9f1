// SPDX-License-Identifier: GPL-3.0-or-later
// The mount table (/proc/self/mountinfo) and which of its mounts a user would call a drive. The
// parser and the selection work on text and records only, so that tests can feed real-world
// tables; the few facts that need the running system come through TMountProbe.
#pragma once

#include "platform/Drives.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TMountEntry {
    unsigned Major = 0;
    unsigned Minor = 0;
    std::string Root;         // the part of the file system that is mounted ("/" unless a bind mount)
    std::string MountPoint;   // unescaped
    std::string MountOptions; // per-mount options, e.g. "rw,relatime"
    std::string FsType;       // e.g. "ext4", "fuse.sshfs"
    std::string Source;       // unescaped, e.g. "/dev/sda1", "//server/share"
    std::string SuperOptions;

    bool ReadOnly() const;
};

// Parses mountinfo text; malformed lines are skipped. Escapes \ooo (octal) are decoded.
std::vector<TMountEntry> ParseMountInfo(std::string_view aText);

// The kind of drive a mount is, or dkUnknown for what is not a drive (pseudo and system file
// systems, images, optical discs, the mounts of package and container managers). Every mount
// backed by a block device is a drive, and so is local storage named without a device (ZFS
// datasets, btrfs, bcachefs); network file systems and FUSE mounts of another computer are
// network shares; "/" is always a drive. aRemovableDevice: the device is removable media.
TDriveKind ClassifyMount(const TMountEntry& aEntry, bool aRemovableDevice);

// What the selection needs from the running system.
struct TMountProbe {
    std::function<bool(const TMountEntry&)> IsRemovable; // removable flag of the block device
    std::function<bool(const std::string&)> IsDirectory; // mount point is a directory
};

struct TDriveMount {
    TMountEntry Entry;
    TDriveKind Kind = TDriveKind::dkUnknown;
};

// The mounts that are listed as drives, in mount-point order: a mount hidden by a later mount on
// the same point is gone, bind mounts of a sub-tree and further mounts of a device already listed
// are left out (each btrfs subvolume counts as a device of its own), as are non-directories.
// "/" is always there, even when the table lacks it.
std::vector<TDriveMount> SelectDriveMounts(const std::vector<TMountEntry>& aEntries, const TMountProbe& aProbe);

// The visible mount that holds aAbsolutePath (longest mount point that is a whole-component
// prefix); nullptr if none.
const TMountEntry* FindMountOf(const std::vector<TMountEntry>& aEntries, const std::string& aAbsolutePath);

// Drive info for a mount, with sizes and label from the running system (or the given helpers).
// A mounted file system's figures, as statvfs gives them.
struct TMountSizes {
    std::int64_t Total = 0;
    std::int64_t Free = 0;       // available to the user
    std::int64_t Used = 0;       // in use (space reserved for the system counts as neither)
    std::int64_t UsedInodes = 0; // 0 where the file system keeps no count (btrfs, vfat, many network ones)
};
struct TDriveFacts {
    std::function<bool(const std::string& aMountPoint, TMountSizes& aSizes)> Sizes;
    std::function<std::string(const TMountEntry&)> Label;
};
TDriveInfo DescribeMount(const TMountEntry& aEntry, TDriveKind aKind, const TDriveFacts& aFacts);

// The running system's helpers.
TMountProbe SystemMountProbe();
TDriveFacts SystemDriveFacts();
// Decodes the \xHH escapes of a /dev/disk/by-label name.
std::string DecodeLabelName(std::string_view aName);
