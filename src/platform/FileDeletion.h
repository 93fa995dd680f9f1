// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system half of permanent deletion: reaching a collected path, listing a folder and
// removing one file, all without ever following a symbolic link or leaving the file system the
// collected folder lies on. Everything works relative to open folders, so paths of any length work
// and a folder swapped for a link while the deletion runs cannot redirect it. The deletion worker
// (results/DeleteWorker.cpp) decides what to delete and counts. Backends: linux/, windows/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a collected path is, reached one name at a time without following any link.
enum class TCollectedKind {
    ckMissing,     // it (or a folder on the way to it) no longer exists
    ckFile,        // anything that is not a folder: a file, a socket, a device node
    ckFolder,      // a folder on the same file system as the folder that holds it
    ckLink,        // it, or a folder on the way to it, is a symbolic link: never followed
    ckOtherMount,  // a folder that is the mount point of another file system
    ckUnreachable, // it cannot be reached or opened (permissions, a failing disk)
};

struct TDeletionEntry {
    std::string FName;    // as listed, raw bytes
    bool FFolder = false; // listed as a folder (not a link to one)
};

// How opening a sub-folder went.
enum class TSubFolderOpen {
    soFolder,     // opened: a real folder on the same file system
    soNotFolder,  // the name no longer names a folder (a file or a link took its place)
    soOtherMount, // another file system is mounted there: not entered
    soMissing,    // it vanished
    soFailed,     // it cannot be opened
};

// An open folder that the deletion works in. It keeps the folder that holds it open too, so that
// it can tell whether it still stands at its name there.
class TDeletionFolder {
public:
    TDeletionFolder();
    ~TDeletionFolder();
    TDeletionFolder(TDeletionFolder&&) noexcept;
    TDeletionFolder& operator=(TDeletionFolder&&) noexcept;
    TDeletionFolder(const TDeletionFolder&) = delete;
    TDeletionFolder& operator=(const TDeletionFolder&) = delete;

    bool Valid() const;

    // The folder's entries without "." and "..", in listing order. False (with aError set to the
    // system's error number) if the folder cannot be listed.
    bool List(std::vector<TDeletionEntry>& aEntries, int& aError) const;

    // Removes the non-folder entry aName of this folder (a link is removed itself). Returns 0 on
    // success, else the system's error number (ENOENT if it was gone; EISDIR if a folder took its
    // place, which is never removed). aBytes gets the length of a regular file that was removed
    // (0 for anything else), as the disk space it gave back.
    int DeleteEntry(const std::string& aName, std::int64_t& aBytes) const;

    // Opens the sub-folder aName into aSub, not following a link and not entering another file
    // system.
    TSubFolderOpen OpenSubFolder(const std::string& aName, TDeletionFolder& aSub) const;

    // Whether this folder still stands at its name in the folder that held it when it was opened
    // (same device and inode): false once it has been moved away or replaced.
    bool StillInPlace() const;

    struct TImpl;

private:
    friend TCollectedKind OpenCollectedItem(const std::string& aPath, TDeletionFolder& aFolder,
                                            TDeletionFolder& aHolder, std::string& aName);
    std::unique_ptr<TImpl> FImpl;
};

// Reaches aPath one name at a time from the root (or, for a relative path, from the current
// folder), following no link in any of its parts. For ckFolder, aFolder is the opened folder; for
// ckFile, aHolder is the open folder that holds it and aName its name there (to be removed with
// aHolder.DeleteEntry). The other kinds leave both empty.
TCollectedKind OpenCollectedItem(const std::string& aPath, TDeletionFolder& aFolder, TDeletionFolder& aHolder,
                                 std::string& aName);
