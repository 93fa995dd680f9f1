// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a collected item to the desktop's trash, whole, so that the file manager can restore it.
// Linux uses the freedesktop.org trash layout: an item on the home trash's file system goes to
// $XDG_DATA_HOME/Trash (else ~/.local/share/Trash), one on another file system to
// $topdir/.Trash/$uid (only when .Trash is a real folder with the sticky bit) or $topdir/.Trash-$uid,
// $topdir being the top folder of the item's file system. The info file (original path, deletion
// date) is written before the item moves, and a name the trash already holds gets the next free
// number ("photo.2.jpg"). Nothing is ever copied: an item that cannot be renamed into a trash on its
// own file system stays where it is. Windows: the Recycle Bin through IFileOperation. Backends:
// linux/, windows/.
#pragma once

#include <string>

// How trashing one collected item went.
enum class TTrashOutcome {
    toTrashed,     // it is in the trash now
    toMissing,     // it (or a folder on the way to it) no longer exists: nothing was done
    toKindChanged, // a folder was collected and a file stands there now, or the reverse: left alone
    toLink,        // it, or a folder on the way to it, is a symbolic link: left alone
    toOtherMount,  // it is the mount point of another file system: left alone
    toNoTrash,     // no trash on its file system can be found, made or written (and it is never
                   // copied to another): left alone
    toFailed,      // the system refused a step: Code tells why; left alone
};

struct TTrashResult {
    TTrashOutcome Outcome = TTrashOutcome::toFailed;
    int Code = 0;          // the errno-style number of the failing step (toFailed, toNoTrash), else 0;
                           // EINVAL for a path that is not absolute and clean
    std::string TrashPath; // toTrashed: where the item lies in the trash now (may be empty on Windows)
};

// Moves aPath, a file when aIsFolder is false or a folder when it is true, to the trash. The path
// is reached one name at a time without following any link in it.
TTrashResult MoveToTrash(const std::string& aPath, bool aIsFolder);
