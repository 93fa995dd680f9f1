// SPDX-License-Identifier: GPL-3.0-or-later
// The export of a folder tree: a walk of its own, one folder at a time, written out as it goes
// (TNcduWriter), so that memory grows with the widest folder and the depth, never with the tree.
// Linux only (POSIX descriptors); the Windows build leaves it out.
#pragma once

#include "exchange/NcduWriter.h"

#include <cstdint>
#include <string>

struct TExportCounts {
    std::uint64_t Folders = 0;
    std::uint64_t Files = 0;
    std::uint64_t Unreadable = 0; // folders written with "read_error" (wholly or partly unread)
    std::uint64_t OtherFileSystems = 0;
};

// Writes the folder aPath and everything below it through aWriter, whose Begin has been called
// and whose Finish is the caller's. The start is named by its folder key (FolderKeyOf); entries
// come in the order the file system lists them. Links are never followed and folders on another
// file system are not entered (written as excluded "othfs"); a folder that cannot be read, or is
// read only in part, carries "read_error". Returns false, with aError and nothing written, when
// aPath cannot be opened as a folder (a link at its end is not followed).
bool ExportFolderTree(const std::string& aPath, TNcduWriter& aWriter, TExportCounts& aCounts, std::string& aError);
