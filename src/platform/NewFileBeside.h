// SPDX-License-Identifier: GPL-3.0-or-later
// A new file written in the folder of the file it is to replace, and put in place in one step once
// complete; what stands at that path is examined first, before any work for the file begins.
// Backends: linux/, windows/.
#pragma once

#include "platform/FileUtil.h"

#include <cstdint>
#include <memory>
#include <string>

// What stands at the path a new file is to be written to: facts for the caller to word.
enum class TTargetKind : std::uint8_t {
    tkNew,          // nothing: the file is made
    tkFile,         // a regular file, or a link to one; it is replaced
    tkFolder,       // a folder (or a path that ends in a separator)
    tkSpecial,      // a device, a pipe or a socket
    tkDanglingLink, // a symbolic link that leads nowhere (Error says why)
    tkNoFolder,     // the folder it would be in is missing, or a name on the way is no folder (Error)
    tkNameTooLong,  // its name is longer than the folder's file system takes (NameMax bytes)
    tkUnexamined,   // it could not be examined (Error)
};

struct TWriteTarget {
    TTargetKind Kind = TTargetKind::tkUnexamined;
    // The file to write: the path itself, or the file a link leads to (the link stays a link).
    std::string Path;
    // The system's error number where one says more (tkDanglingLink, tkNoFolder, tkUnexamined).
    int Error = 0;
    // The longest name the folder's file system takes, for tkNameTooLong.
    std::uint64_t NameMax = 0;
};

// Examines aPath without changing anything. Whether its folder takes a new file is known only
// when one is made there (TNewFileBeside::Create).
TWriteTarget ExamineWriteTarget(const std::string& aPath);

// The new file. Where the file system allows it no name leads to it until it is put in place
// (Linux: O_TMPFILE); elsewhere it has a short hidden name in the folder, so that a target whose
// name is as long as the file system takes still works. A file not put in place is removed when
// the object goes, and also (the name it may have) when SIGINT, SIGTERM or SIGHUP end the process.
// A name ever given to it is removed only while it is still this file.
class TNewFileBeside {
public:
    // A new file in the folder of aTarget (a Path that ExamineWriteTarget gave), mode 0600. Null
    // with aError (the system's error and the folder) when that folder takes no new file: it is
    // missing, not writable, on a read-only file system, full.
    static std::unique_ptr<TNewFileBeside> Create(const std::string& aTarget, TFileError& aError);
    ~TNewFileBeside();
    TNewFileBeside(const TNewFileBeside&) = delete;
    TNewFileBeside& operator=(const TNewFileBeside&) = delete;

    // The file's descriptor (Linux) or HANDLE (Windows), open for writing; it stays this object's.
    std::intptr_t Handle() const { return FHandle; }
    // Whether the file has a name before it is put in place (no unnamed files there).
    bool Named() const { return !FName.empty(); }

    // Puts the file at its target, in one step that replaces what is there, and waits until the
    // folder's entry is on disk. The caller puts the content on disk first. Once done the object
    // leaves the file be; on a failure the target is as it was and the file still goes.
    TFileError PutInPlace();

private:
    TNewFileBeside(std::intptr_t aHandle, std::string aTarget) : FHandle(aHandle), FTarget(std::move(aTarget)) {}

    std::intptr_t FHandle;      // the file
    std::string FTarget;        // the path it is put at
    std::intptr_t FFolder = -1; // Linux: the descriptor of the target's folder
    std::string FTargetName;    // Linux: the target's name in that folder
    std::string FName;          // its name in the folder until it is put in place; empty for none
    int FSignalSlot = -1;       // Linux: its place among the names removed on a signal; -1 for none
    bool FInPlace = false;
};
