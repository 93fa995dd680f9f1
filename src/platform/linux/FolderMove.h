// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a folder's contents into another folder without ever losing a file, in steps that can be
// taken back. On one file system each entry is renamed (never over an existing name); across file
// systems everything is first copied (each file flushed and checked), and the sources are removed
// only once the whole move has taken effect. A move that fails half-way is undone: renames are
// reversed, copies removed (only while their source is complete), folders it made removed again.
// Another file system mounted inside the source is never taken along. Symbolic links are moved as
// links and never followed; the walk works on open directory descriptors.
#pragma once

#include "platform/linux/MountTable.h"
#include "platform/linux/PosixPath.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct TMoveOptions {
    bool DeleteSource = true; // false: copy, leave the source as it is
    bool ForceCopy = false;   // copy even where a rename would do (tests)
    // Called before each file is copied / each entry is renamed with its path relative to the
    // source; a non-zero result is taken as the errno of a failure at that point (tests).
    std::function<int(const std::string&)> BeforeCopy;
    std::function<int(const std::string&)> BeforeRename;
    // The mount table's text; empty: /proc/self/mountinfo is read (tests).
    std::function<std::string()> MountTable;
    // Told during Move how many bytes of the source's files are in their new place, of all the
    // bytes that Check found: once at the start, after each piece of a file copied and after each
    // entry renamed (a folder renamed whole counts all its files). On the moving thread, often.
    std::function<void(std::uint64_t aDone, std::uint64_t aTotal)> Progress;
};

enum class TMoveFailure : std::uint8_t {
    mfNone,
    mfSystem,      // Error at Path
    mfClash,       // Path, an existing item in the target, stands where an entry would go
    mfMountInside, // Path, inside the source, is the mount point of another file system
};

// Where a failure happened: an entry of the source, the target folder (read-only, full), or an
// item in the target (a clash).
struct TMoveResult {
    TMoveFailure Failure = TMoveFailure::mfNone;
    int Error = 0;    // errno; EEXIST for a clash, EXDEV for a mount
    std::string Path; // full path

    explicit operator bool() const { return Failure != TMoveFailure::mfNone; } // true: failed
};

// An item (full path) that did not end where it should, and the system's reason.
struct TMoveItem {
    std::string Path;
    int Error = 0;
};

// What Undo could not put back. Everything not listed is in the source again.
struct TUndoReport {
    std::vector<TMoveItem> OnlyInTarget;   // moved and could not be moved back
    std::vector<TMoveItem> CopiesInTarget; // copies that could not be removed; their sources are complete

    bool Complete() const { return OnlyInTarget.empty() && CopiesInTarget.empty(); }
};

// One move of aSource's contents into aTarget, in the order Check, Move, then Finish once the move
// has taken effect, or Undo after a failed Move. Both paths are absolute.
class TFolderMove {
public:
    TFolderMove(std::string aSource, std::string aTarget, TMoveOptions aOptions = {});
    TFolderMove(const TFolderMove&) = delete;
    TFolderMove& operator=(const TFolderMove&) = delete;

    // Before anything moves: that no other file system is mounted inside the source (the mount
    // table, then the device and mount of every entry), that nothing would land on an existing
    // name in the target (folders on both sides merge), and that the target's drive has room when a
    // copy is needed. The target need not exist yet.
    TMoveResult Check();
    // Moves everything into the target, which must exist. The sources of copies stay until Finish.
    // Stops at the first failure; every file is then complete in the source or the target.
    TMoveResult Move();
    // After a failed Move: reverses its renames in the opposite order, removes its copies (only where
    // the source is still complete and the copy is the one it made) and the folders it made (when
    // empty). Items of the target that were there before are never touched.
    TUndoReport Undo();
    // After the move has taken effect: gives the folders it made their modes, and (DeleteSource)
    // removes the sources of its copies and the emptied folders below the source. Returns the
    // sources that could not be removed (their copies are complete).
    std::vector<TMoveItem> Finish();

    // The bytes of the source's files that Check found (0 before it has run).
    std::uint64_t TotalBytes() const { return FTotalBytes; }

private:
    void ReportProgress() const;

    struct TStep {
        enum TKind : std::uint8_t { skRenamed, skCopied, skMadeDir, skEntered };
        TKind Kind = skRenamed;
        std::string Rel;           // relative to both roots
        std::uint64_t TargetIno{}; // the entry in the target that this move put there
        std::int64_t SourceSize = 0;
        struct timespec SourceTime {}; // skCopied: the source as copied
        unsigned Mode = 0;             // skMadeDir: the mode that Finish gives it
    };
    class TWalker;

    std::string FSource;
    std::string FTarget;
    TMoveOptions FOptions;
    TFd FSourceFd;
    TFd FTargetFd;
    std::vector<TStep> FSteps;
    std::uint64_t FTotalBytes = 0;
    std::uint64_t FDoneBytes = 0;
    // The bytes below each folder that Move may rename whole (one with no namesake in the target).
    std::unordered_map<std::string, std::uint64_t> FWholeBytes;
};

// The mount points of aTable that lie strictly inside aFolder (absolute, links resolved), each
// once, in table order. A mount on aFolder itself is not one of them. The table's order is not the
// order of mounting, so a mount hidden by a later one on a folder above it is listed too: it still
// has to be unmounted before the folder is moved.
std::vector<std::string> MountPointsInside(const std::vector<TMountEntry>& aTable, const std::string& aFolder);

// Whether aPath is aFolder or lies inside it, after resolving links of the parts that exist.
bool IsSameOrInside(const std::string& aPath, const std::string& aFolder);
