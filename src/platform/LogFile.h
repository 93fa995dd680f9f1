// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's log needs of the system: the day's file, held so that no other writer can take
// it while this process writes to it; the log folder's entries for the clean-up of old logs; the
// local calendar time; the writing thread's number. The log decides names, rotation and content;
// this layer opens, writes, lists and removes. Errors come back as the system's own text.
// Backends: linux/ (an OFD write lock holds the file), windows/ (a share mode that lets others
// only read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// A log file open for reading and writing and held for this process: while it is open, another
// writer (another process, or another TLogFile in this one) cannot open the same file and fails,
// which makes the log move on to its next name. Readers may open it.
class TLogFile {
public:
    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Opens aPath, or creates it when no entry has that name (aCreated tells which; a file made by
    // another writer at the same moment is not taken over). aSize: its size once held. False with
    // the system's text in aError when it cannot be opened or held, or is not a regular file;
    // nothing stays open then. Any file open before is closed first.
    bool Open(const std::string& aPath, bool& aCreated, std::uint64_t& aSize, std::string& aError);
    bool IsOpen() const { return FHandle != kNone; }
    // Moves the write position to the end of the file.
    bool SeekToEnd(std::string& aError);
    // Writes the aSize bytes at the write position, in pieces of at most aPieceSize bytes, and
    // retries what the system cut short. aWritten: the bytes that reached the file, also on failure.
    bool WriteAll(const char* aData, std::size_t aSize, std::size_t aPieceSize, std::size_t& aWritten,
                  std::string& aError);
    // Whether aPath still names this open file (it was not deleted or replaced meanwhile).
    bool IsAt(const std::string& aPath) const;
    // Removes the file from aPath, when aPath still names it, and closes it.
    void CloseAndRemove(const std::string& aPath);
    void Close();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t FHandle = kNone; // file descriptor, or Win32 handle
};

// The entries directly in the log folder, listed once and then asked about by name.
class TLogFolder {
public:
    TLogFolder() = default;
    ~TLogFolder();
    TLogFolder(const TLogFolder&) = delete;
    TLogFolder& operator=(const TLogFolder&) = delete;

    // Opens aPath and reads the names of all its entries (sub-folders too; "." and ".." may be
    // among them). False with the system's text in aError when it cannot be opened or read.
    bool List(const std::string& aPath, std::vector<std::string>& aNames, std::string& aError);
    // The entry's creation time (its last change where the file system keeps no creation time),
    // in milliseconds since 1970-01-01 00:00 UTC. A link is not followed.
    bool CreationTime(const std::string& aName, std::int64_t& aUnixMs, std::string& aError) const;
    // Whether another open file holds the entry against writing, so that it must be left alone.
    // Where the system itself refuses to delete a file held so, this is always false.
    bool HeldByOther(const std::string& aName) const;
    // Deletes the entry (a file); false when that fails.
    bool Remove(const std::string& aName) const;

private:
    std::string FPath;
    void* FDir = nullptr; // the open folder, where the backend keeps one
};

// aUnixSeconds as local calendar time (all zero when the system cannot convert it).
std::tm LocalCalendarTime(std::time_t aUnixSeconds);

// The system's number of the calling thread (the one other tools show for it).
std::uint64_t SystemThreadId();

// Whether aPath names an existing folder (links followed).
bool IsExistingFolder(const std::string& aPath);
