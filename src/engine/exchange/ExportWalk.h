// SPDX-License-Identifier: GPL-3.0-or-later
// The export of a folder tree: a walk of its own, one folder at a time, written out as it goes
// (TNcduWriter), so that memory grows with the widest folder and the depth, never with the tree.
// Linux only (POSIX descriptors); the Windows build leaves it out.
#pragma once

#include "engine/exchange/NcduWriter.h"

#include <cstdint>
#include <functional>
#include <string>

struct TExportCounts {
    std::uint64_t Folders = 0;
    std::uint64_t Files = 0;
    std::uint64_t Unreadable = 0; // folders written with "read_error" (wholly or partly unread)
    std::uint64_t OtherFileSystems = 0;
};

// Told the counts so far, now and then while the walk goes on (on the walk's thread): once the start
// folder is listed, as each folder is entered, and every 4096 entries within a folder. Returning
// false stops the walk.
using TExportProgress = std::function<bool(const TExportCounts& aCounts)>;

// The error of a walk that its progress stopped.
inline constexpr const char* kExportStopped = "stopped";

// Writes the folder aPath and everything below it through aWriter, whose Begin has been called
// and whose Finish is the caller's. The start is named by its folder key (FolderKeyOf); entries
// come in the order the file system lists them. Links are never followed and folders of another
// mount are not entered (written as excluded "othfs"): another file system, or another mount of
// the same one (a bind mount), as the scan leaves them out; a folder that cannot be read, or is
// read only in part, carries "read_error". Returns false, with aError and nothing written, when
// aPath cannot be opened as a folder (a link at its end is not followed), and false with aError
// kExportStopped when aProgress stopped it: what was written then is cut short, for the caller to
// throw away.
bool ExportFolderTree(const std::string& aPath, TNcduWriter& aWriter, TExportCounts& aCounts, std::string& aError,
                      const TExportProgress& aProgress = {});
