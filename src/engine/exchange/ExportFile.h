// SPDX-License-Identifier: GPL-3.0-or-later
// An export written to a file without harm to what is there: the target is checked and the new
// file made in its folder before the scan starts, the bytes go to that new file, which is put in
// place only when complete, and nothing but a regular file (or a link to one) is ever replaced.
// The writing is Linux only (POSIX descriptors); the Windows build leaves it out.
#pragma once

#include "engine/exchange/ExportIndex.h"
#include "engine/scan/ScanRules.h"
#include "platform/NewFileBeside.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class TExportEnd : std::uint8_t {
    eeSaved,
    eeCancelled,    // the progress stopped it
    eeFolderFailed, // the folder could not be read at all (or is a link): the file was not looked at
    eeWriteFailed,  // the file could not be written or put in place
};

// Checks that aPath can be exported: a folder that opens, not a symbolic link at its end (links
// are not followed, as a scan does not follow them). False with aError otherwise.
bool CanExportFolder(const std::string& aPath, std::string& aError);

// How an export file is compressed: not at all, as "gzip -c" or as "zstd -c" compresses.
enum class TExportCompression : std::uint8_t { ecNone, ecGzip, ecZstd };

// The file an export goes to, made ready before the scan that the export is written from: FILE
// is checked and the new file made in its folder, so that a target that cannot be written is
// refused before any walk, not after it. The new file has no name, or a
// short one, until it is put in place (platform/NewFileBeside.h); it goes with this object, and
// with the process when SIGINT, SIGTERM or SIGHUP end it.
class TExportTarget {
public:
    // Null with aReason when aFile cannot be written; nothing is touched then. It may be: missing
    // (in a folder that exists and takes a new file), a regular file, or a link to a regular file
    // (whose target is then written and the link kept), with a name its file system takes. The
    // reasons otherwise: "it is a folder", "it is not a regular file (...)", "its folder does not
    // exist", "no file can be made in its folder: Permission denied", ...
    static std::unique_ptr<TExportTarget> Open(const std::string& aFile, std::string& aReason);
    ~TExportTarget();
    TExportTarget(const TExportTarget&) = delete;
    TExportTarget& operator=(const TExportTarget&) = delete;

    // Writes the export of aIndex, a scan made with aRules, into the new file and puts it in
    // place, as ExportToFile does; once only.
    TExportEnd Write(const TFileIndex& aIndex, const TScanRules& aRules, TExportCompression aCompression,
                     TExportCounts& aCounts, std::string& aReason, const TExportProgress& aProgress = {});

private:
    TExportTarget(std::string aPath, std::unique_ptr<TNewFileBeside> aFile);

    std::string FPath; // the file replaced or made (a link's target)
    std::unique_ptr<TNewFileBeside> FFile;
};

// The compression a file's name asks for: ".gz" gzip, ".zst" zstd, any other name none. The one
// rule for every writer of export files (the program's "Save Scan...", quarvel-scan --export).
TExportCompression ExportCompressionOf(const std::string& aFile);

// Writes the export of a finished scan's record of every file, aIndex, to aFile (compressed as
// aCompression asks; TExportTarget::Open, then Write), its header naming this program, its
// version, this machine, the moment and the scan rules in force, aRules (so that the scan read
// back keeps them): the tree as the scan met it, without reading the disk again. On any end but eeSaved the file
// that was at aFile is as it was (the new file beside it is removed) and aReason says why: the
// system's reason for a failed write ("No space left on device"). A replaced file keeps its
// permissions. aProgress as for ExportIndex: returning false cancels (eeCancelled). A record kept
// in a scratch file that cannot be read back fails the export (eeWriteFailed) with that reason.
TExportEnd ExportToFile(const TFileIndex& aIndex, const TScanRules& aRules, const std::string& aFile,
                        TExportCompression aCompression, TExportCounts& aCounts, std::string& aReason,
                        const TExportProgress& aProgress = {});

// How much of the record of every file an export's scan keeps in memory: aMemoryLimit when given,
// else half of what the system has free (at least 64 MiB); the rest goes to a scratch file beside
// aFile ("-", standard output: the scratch folder, platform/ScratchFile.h).
TEntrySpillRule ExportSpillRule(const std::string& aFile, std::optional<std::uint64_t> aMemoryLimit = std::nullopt);

// Scans aFolder, without rules, and writes the export of what the scan met to aFile, as ExportToFile does:
// eeFolderFailed, with aFile not looked at, when aFolder cannot be exported (CanExportFolder)
// or its scan cannot finish; eeWriteFailed before the scan starts when aFile cannot be written
// (TExportTarget::Open). The scan's record stays within ExportSpillRule(aFile). aProgress is
// told while the export is written.
TExportEnd ExportFolderToFile(const std::string& aFolder, const std::string& aFile, TExportCompression aCompression,
                              TExportCounts& aCounts, std::string& aReason, const TExportProgress& aProgress = {});
