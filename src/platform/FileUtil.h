// SPDX-License-Identifier: GPL-3.0-or-later
// Small file operations that several parts need: a bounded read, an atomic replace, folder
// creation. They never throw; a failure comes back as a TFileError for the caller to report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A failed file operation: the system's error number and the path it concerns. Code 0: success.
struct TFileError {
    int Code = 0;
    std::string Path;

    explicit operator bool() const { return Code != 0; }
    // "<system text>: <path>", or "" on success.
    std::string Text() const;
};

// Reads the whole of aPath into aText. A file longer than aLimit bytes is not read (EFBIG), so a
// huge or endless file cannot exhaust memory; ENOENT tells a missing file.
TFileError ReadSmallFile(const std::string& aPath, std::string& aText, std::size_t aLimit);

// A replacement of a file's content in two steps, for a caller that has other work to finish
// before the new content may take effect: Prepare writes and flushes the temporary file, Commit
// renames it into place (WriteFileAtomic below does both). A prepared file that is never
// committed is removed.
class TPendingFile {
public:
    TPendingFile() = default;
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    ~TPendingFile();

    TFileError Prepare(const std::string& aPath, std::string_view aText, unsigned aNewFileMode = 0644);
    TFileError Commit();

private:
    std::string FTarget; // aPath with its links followed
    std::string FTemp;
};

// Replaces the content of aPath with aText in one step: a temporary file in the same folder is
// written, flushed and renamed over the target, so a reader sees the old or the new content and
// never a part. The target's permission bits are kept (aNewFileMode for a new file, before the
// umask-free chmod). A symbolic link is followed: its target gets the content and the link stays.
// Missing parent folders are created.
inline TFileError WriteFileAtomic(const std::string& aPath, std::string_view aText, unsigned aNewFileMode = 0644)
{
    TPendingFile file;
    if (TFileError e = file.Prepare(aPath, aText, aNewFileMode))
        return e;
    return file.Commit();
}

// Creates aPath and its missing parents (mode 0777 before the umask). Succeeds when aPath is a
// folder at the end; ENOTDIR when something else stands there.
TFileError CreateFolders(const std::string& aPath);
