// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system half of the folder-size scan: one pass over a folder tree that lists every
// folder once and reports, per folder, the bytes of the counted files directly in it. The scanner
// (scan/Scanner.cpp) turns these records into folder totals. Backends: linux/, windows/.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One folder that the walk entered.
struct TWalkFolder {
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
    std::size_t FParent = kNoParent; // index of the folder that lists it; kNoParent for the start
    std::string FName;               // its name as listed (raw bytes); empty for the start
    std::int64_t FBytes = 0;         // sizes of its counted files (not below it), saturated
    bool FCounted = false;           // at least one file directly in it was counted
};

enum class TWalkStart {
    wsFolder,  // the start is a folder and was walked
    wsMissing, // the start does not exist, is no folder, or cannot be opened
    wsLink,    // the start is a symbolic link: it is not entered
};

struct TFolderWalk {
    TWalkStart FStart = TWalkStart::wsMissing;
    // Every folder entered, each after the folder that lists it (index 0 is the start when
    // FStart is wsFolder). Folders the walk cannot list stay in with nothing counted.
    std::vector<TWalkFolder> FFolders;
};

// Walks the tree below aPath. A file (any entry that is not a folder; links and special files have
// size 0) counts if its size is greater than aFileSizeLimit. Symbolic links are never followed and
// folders on another mounted file system are never entered. Folders that vanish or cannot be read
// contribute nothing. aStopped is polled for every entry; once it is set the walk returns soon with a
// partial result. aThreads > 1 lets that many threads share the walk; 0 picks a number that suits
// the machine. aMaxOpenDirs bounds the directories held open at once (at least a few per thread).
TFolderWalk WalkFolderTree(const std::string& aPath, std::int64_t aFileSizeLimit,
                           const std::atomic<bool>& aStopped, unsigned aThreads = 0,
                           unsigned aMaxOpenDirs = 128);

// What a walk of aPath finds at its start; for the last three kinds aReason gets the system's
// text for the failure (or a short one of our own).
enum class TStartKind { skFolder, skLink, skMissing, skNotFolder, skUnreadable };
TStartKind ExamineStartFolder(const std::string& aPath, std::string& aReason);

// The folder key of aPath: absolute (a relative path is taken from the current folder), without
// empty or "." components, ".." resolved by dropping the name before it, no trailing separator;
// "/" for the root.
std::string FolderKeyOf(const std::string& aPath);

// The folders above aStartKey, nearest first, up to and including the root of the file system
// that holds aStartKey (its mount point, which stands for the drive root). Empty for a mount point
// itself, or when the start cannot be examined.
std::vector<std::string> FolderKeysAboveUpToMount(const std::string& aStartKey);
