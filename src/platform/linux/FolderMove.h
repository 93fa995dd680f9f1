// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a folder's contents into another folder without ever losing a file: on one file system
// each entry is renamed (never over an existing name); across file systems each file is copied,
// flushed, checked and only then removed at the source. Symbolic links are moved as links and
// never followed; the walk works on open directory descriptors.
#pragma once

#include "platform/FileUtil.h"

#include <cstdint>
#include <functional>
#include <string>

struct TMoveOptions {
    bool DeleteSource = true; // false: copy, leave the source as it is
    bool ForceCopy = false;   // copy even where a rename would do (tests)
    // Called before each file is copied with its path relative to the source; a non-zero result
    // is taken as the errno of a failure at that point (tests).
    std::function<int(const std::string&)> BeforeCopy;
};

// The failure's errno (Code, 0 on success) and where it happened (Path).
using TMoveResult = TFileError;

// Checks that nothing of aSource would land on an existing name in aTarget (folders that exist
// on both sides are merged) and that aTarget's file system has room when a copy is needed.
TMoveResult CheckFolderMove(const std::string& aSource, const std::string& aTarget, const TMoveOptions& aOptions = {});

// Moves (or copies) everything inside aSource into aTarget, which must exist. Stops at the first
// failure: every file is then complete in at least one of the two places.
TMoveResult MoveFolderContents(const std::string& aSource, const std::string& aTarget,
                               const TMoveOptions& aOptions = {});

// Whether aPath is aFolder or lies inside it, after resolving links of the parts that exist.
bool IsSameOrInside(const std::string& aPath, const std::string& aFolder);
