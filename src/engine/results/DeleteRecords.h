// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a deletion run, shared by the worker that fills them and the report that words
// and logs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TDeleteMode {
    dmPermanent, // file by file, folders kept
    dmTrash,     // each collected item whole, to the trash
};

// One collected item as it was collected.
struct TDeleteItem {
    std::string Path;      // a folder's key or a file's full path
    bool IsFolder = false; // what it was when it was collected
    std::int64_t Size = 0; // its size in the scan (what moving it to the trash counts as done)
};

struct TDeleteCounters {
    std::int64_t FTotal = 0;   // files (items, to the trash) attempted
    std::int64_t FSuccess = 0; // deleted (moved to the trash)
    std::int64_t FErrors = 0;  // failed
    std::int64_t FBytes = 0;   // bytes of the files deleted (of the items moved to the trash)
};

// Why one thing was left where it is.
enum class TDeleteFailureKind {
    dfFile,             // a file could not be deleted (Code)
    dfFolderUnreadable, // a folder could not be opened or listed (Code): left as it is
    dfFolderMoved,      // a folder was moved away or replaced during the run: left alone
    dfBecameFolder,     // collected as a file, a folder stands there now: left alone
    dfBecameFile,       // collected as a folder, a file stands there now: left alone
    dfLink,             // the collected path is, or passes through, a symbolic link: left alone
    dfOtherMount,       // another file system is mounted at the collected folder: left alone
    dfUnreachable,      // the collected path cannot be reached (Code)
    dfNoTrash,          // no trash can be used on its file system: left in place (Code)
    dfTrash,            // moving it to the trash failed (Code): left in place
};

struct TDeleteFailure {
    std::string Path;
    TDeleteFailureKind Kind = TDeleteFailureKind::dfFile;
    int Code = 0; // the errno-style number where the kind has one, else 0
};

// How a run ended.
enum class TDeleteEnd {
    deNotRun,    // DeleteItems has not run (or not finished) yet
    deCompleted, // every item was handled (errors, if any, are counted)
    deStopped,   // a stop was requested: it ended at a file boundary
    deAborted,   // it could not go on (out of memory): the rest was not touched
};

inline constexpr std::size_t kMaxKeptDeleteFailures = 10000;
