// SPDX-License-Identifier: GPL-3.0-or-later
// A file for work that does not fit in memory: no name leads to it, and the system removes it when
// it is closed or the process ends, however it ends. Backends: linux/, windows/.
#pragma once

#include "platform/FileUtil.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TScratchFile {
public:
    // A new scratch file in aFolder; nullptr with aError when none can be made there.
    static std::unique_ptr<TScratchFile> Create(const std::string& aFolder, TFileError& aError);
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    ~TScratchFile();

    // Adds aBytes at the end; aOffset is where they start. A failed write (a full disk) leaves
    // the end where it was.
    TFileError Append(std::string_view aBytes, std::uint64_t& aOffset);
    // Reads aLength bytes at aOffset (which an Append gave) into aInto.
    TFileError ReadAt(std::uint64_t aOffset, char* aInto, std::size_t aLength) const;
    std::uint64_t Size() const { return FEnd; }

private:
    TScratchFile(std::intptr_t aHandle, std::string aFolder) : FHandle(aHandle), FFolder(std::move(aFolder)) {}
    std::intptr_t FHandle; // a descriptor or a HANDLE
    std::string FFolder;   // for the errors' texts
    std::uint64_t FEnd = 0;
};

// Where scratch files go when the work names no place: TMPDIR, else a folder on a disk rather
// than in memory (Linux: /var/tmp; Windows: the user's temporary folder).
std::string ScratchFolder();

// Memory the system can give without swapping (Linux: MemAvailable); 0 when it cannot tell.
std::uint64_t AvailableMemory();
