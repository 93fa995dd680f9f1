// SPDX-License-Identifier: GPL-3.0-or-later
// The new file is made in its target's folder (so that putting it in place stays on one file
// system) by TNewFileBeside, which removes it unless it was put in place. The stream writes
// through a copy of its descriptor, as the file must stay open until it has its name. A
// compressed export is packed on its way to the file (TCompressingFile).
#include "engine/exchange/ExportFile.h"

#include "engine/core/TranslationSupport.h"
#include "engine/exchange/CompressingFile.h"
#include "engine/exchange/NcduWriter.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/FolderWalk.h"
#include "platform/NewFileBeside.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/ScratchFile.h"
#include "platform/SystemName.h"
#include "platform/linux/PosixPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the export's bytes go: the new file, straight or packed on the way.
class TExportOutput {
public:
    TExportOutput() = default;
    ~TExportOutput()
    {
        std::string ignored;
        End(ignored);
    }
    TExportOutput(const TExportOutput&) = delete;
    TExportOutput& operator=(const TExportOutput&) = delete;

    // Takes the new file's descriptor aFd; false with aReason when the stream cannot be set up
    // (aFd is closed then too).
    bool Open(int aFd, TExportCompression aCompression, std::string& aReason)
    {
        FFileFd = aFd;
        if (aCompression == TExportCompression::ecNone) {
            FStream = ::fdopen(aFd, "wb");
        } else {
            try {
                FPacker = std::make_unique<TCompressingFile>(
                    aFd, aCompression == TExportCompression::ecZstd ? MakeZstdEncoder() : MakeGzipEncoder());
                FStream = FPacker->Stream();
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;
            }
        }
        if (FStream)
            return true;
        aReason = std::strerror(errno);
        ::close(FFileFd);
        FFileFd = -1;
        return false;
    }

    std::FILE* Stream() const { return FStream; }

    // The encoder's words when it failed (they say more than the error it left); empty otherwise.
    std::string EncoderFailure() const { return FPacker && FPacker->EncoderFailed() ? FPacker->Reason() : ""; }

    // Closes the stream (with aKeep, after the end of the packed data) and the file; with aKeep,
    // the file's content is put on disk with the permissions aMode (and, where allowed, the owner
    // aOwner) first. False with aReason on a failure.
    bool End(std::string& aReason, bool aKeep = false, const struct stat* aOwner = nullptr, mode_t aMode = 0644)
    {
        int error = 0;
        if (FStream) {
            if (FPacker) {
                if (!FPacker->Close(aKeep)) {
                    aReason = FPacker->Reason();
                    error = EIO;
                }
            } else {
                // The stream owns the file's descriptor: its content is put on disk before it closes.
                if (std::fflush(FStream) != 0)
                    error = errno;
                if (aKeep && error == 0)
                    error = Sync(aOwner, aMode);
                if (std::fclose(FStream) != 0 && error == 0)
                    error = errno;
                FFileFd = -1;
            }
            FStream = nullptr;
        }
        if (FFileFd >= 0) {
            if (aKeep && error == 0)
                error = Sync(aOwner, aMode);
            if (::close(FFileFd) != 0 && error == 0)
                error = errno;
            FFileFd = -1;
        }
        if (error != 0 && aReason.empty())
            aReason = std::strerror(error);
        return error == 0;
    }

private:
    // The file's owner and permissions, then its content on disk; 0 or the errno of a failure.
    int Sync(const struct stat* aOwner, mode_t aMode) const
    {
        if (aOwner && ::fchown(FFileFd, aOwner->st_uid, aOwner->st_gid) != 0) {
            // Not ours to give away: the file stays the writer's.
        }
        return ::fchmod(FFileFd, aMode) != 0 || ::fsync(FFileFd) != 0 ? errno : 0;
    }

    int FFileFd = -1;
    std::FILE* FStream = nullptr;
    std::unique_ptr<TCompressingFile> FPacker; // null for a plain export
};

TExportEnd Failed(std::string& aReason, TExportEnd aEnd, int aError)
{
    aReason = aEnd == TExportEnd::eeCancelled ? std::string(kExportStopped) : std::strerror(aError != 0 ? aError : EIO);
    return aEnd;
}

// Whether the examined aTarget may be written (a regular file, a link to one, or nothing there);
// aReason in the program's words when not.
bool WritableTarget(const TWriteTarget& aTarget, std::string& aReason)
{
    switch (aTarget.Kind) {
    case TTargetKind::tkNew:
    case TTargetKind::tkFile: return true;
    case TTargetKind::tkFolder: aReason = "it is a folder"; return false;
    case TTargetKind::tkSpecial:
        aReason = "it is not a regular file (a device, a pipe or a socket), so it is not written over";
        return false;
    case TTargetKind::tkDanglingLink:
        aReason = std::string("it is a symbolic link that leads nowhere (") + std::strerror(aTarget.Error) + ")";
        return false;
    case TTargetKind::tkNoFolder:
        aReason = aTarget.Error == ENOTDIR ? "a name in its path is not a folder" : "its folder does not exist";
        return false;
    case TTargetKind::tkNameTooLong:
        aReason =
            "its name is longer than its file system takes (at most " + std::to_string(aTarget.NameMax) + " bytes)";
        return false;
    case TTargetKind::tkUnexamined: break;
    }
    aReason = std::strerror(aTarget.Error != 0 ? aTarget.Error : EIO);
    return false;
}

} // namespace

bool CanExportFolder(const std::string& aPath, std::string& aError)
{
    std::string reason;
    switch (ExamineStartFolder(StartPathOf(aPath), reason)) {
    case TStartKind::skFolder: break;
    case TStartKind::skLink: aError = Translate("it is a symbolic link; links are not followed"); return false;
    case TStartKind::skNotFolder: aError = Translate("it is not a folder"); return false;
    case TStartKind::skMissing:
    case TStartKind::skUnreadable:
    case TStartKind::skNoSearch:
    case TStartKind::skUnexamined: aError = reason; return false;
    }
    const TFd start = OpenDirectory(StartPathOf(aPath), O_NOFOLLOW);
    if (start.Valid())
        return true;
    aError = std::strerror(errno);
    return false;
}

TExportTarget::TExportTarget(std::string aPath, std::unique_ptr<TNewFileBeside> aFile)
    : FPath(std::move(aPath)),
      FFile(std::move(aFile))
{}

TExportTarget::~TExportTarget() = default;

std::unique_ptr<TExportTarget> TExportTarget::Open(const std::string& aFile, std::string& aReason)
{
    const TWriteTarget target = ExamineWriteTarget(aFile);
    if (!WritableTarget(target, aReason))
        return nullptr;
    TFileError error;
    std::unique_ptr<TNewFileBeside> file = TNewFileBeside::Create(target.Path, error);
    if (!file) {
        aReason = error.Code == ENOENT ? "its folder does not exist"
                                       : std::string("no file can be made in its folder: ") + std::strerror(error.Code);
        return nullptr;
    }
    return std::unique_ptr<TExportTarget>(new TExportTarget(target.Path, std::move(file)));
}

TExportEnd TExportTarget::Write(const TFileIndex& aIndex, const TScanRules& aRules, TExportCompression aCompression,
                                TExportCounts& aCounts, std::string& aReason, const TExportProgress& aProgress)
{
    if (!FFile)
        return Failed(aReason, TExportEnd::eeWriteFailed, EBADF);
    // The new file goes when this ends, unless it was put in place.
    const std::unique_ptr<TNewFileBeside> created = std::move(FFile);
    struct stat st {};
    const bool replaces = ::stat(FPath.c_str(), &st) == 0;
    const mode_t mode = replaces ? (st.st_mode & 07777) : 0644; // a replaced file keeps its permissions
    const int fd = ::fcntl(static_cast<int>(created->Handle()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return Failed(aReason, TExportEnd::eeWriteFailed, errno);
    TExportOutput output;
    if (!output.Open(fd, aCompression, aReason))
        return TExportEnd::eeWriteFailed;
    std::FILE* out = output.Stream();
    TNcduWriter writer(out);
    writer.Begin("quarvel", GetAppVersion(), static_cast<std::int64_t>(std::time(nullptr)), GetComputerName(), &aRules);
    bool writeFailed = false;
    bool cancelled = false;
    const auto progress = [&](const TExportCounts& aSoFar) {
        // A full disk ends the export at once, not after the whole tree was written for nothing.
        writeFailed = std::ferror(out) != 0;
        cancelled = !writeFailed && aProgress && !aProgress(aSoFar);
        return !writeFailed && !cancelled;
    };
    try {
        ExportIndex(aIndex, writer, aCounts, progress);
    } catch (const std::system_error& e) {
        aReason = e.what();
        return TExportEnd::eeWriteFailed;
    }
    if (cancelled)
        return Failed(aReason, TExportEnd::eeCancelled, 0);
    errno = 0;
    if (writeFailed || !writer.Finish()) {
        // The reason: the first failed write's (a later call on the stream may have lost it), or
        // that of a flush, which tries the buffer again.
        int error = writer.Error();
        errno = 0;
        if (std::fflush(out) != 0 && errno != 0 && error == 0)
            error = errno;
        if (std::string encoder = output.EncoderFailure(); !encoder.empty()) {
            aReason = std::move(encoder);
            return TExportEnd::eeWriteFailed;
        }
        return Failed(aReason, TExportEnd::eeWriteFailed, error);
    }
    if (!output.End(aReason, true, replaces ? &st : nullptr, mode))
        return TExportEnd::eeWriteFailed;
    // A cancel that came while the end was written still counts: the user asked for no file.
    if (aProgress && !aProgress(aCounts))
        return Failed(aReason, TExportEnd::eeCancelled, 0);
    // The scan took a while: what stands at the target is looked at again, so that a folder or a
    // pipe put there meanwhile is not replaced either.
    if (!WritableTarget(ExamineWriteTarget(FPath), aReason))
        return TExportEnd::eeWriteFailed;
    if (const TFileError placed = created->PutInPlace())
        return Failed(aReason, TExportEnd::eeWriteFailed, placed.Code);
    return TExportEnd::eeSaved;
}

TExportCompression ExportCompressionOf(const std::string& aFile)
{
    const std::string_view name(aFile);
    if (name.ends_with(".gz"))
        return TExportCompression::ecGzip;
    if (name.ends_with(".zst"))
        return TExportCompression::ecZstd;
    return TExportCompression::ecNone;
}

TExportEnd ExportToFile(const TFileIndex& aIndex, const TScanRules& aRules, const std::string& aFile,
                        TExportCompression aCompression, TExportCounts& aCounts, std::string& aReason,
                        const TExportProgress& aProgress)
{
    const std::unique_ptr<TExportTarget> target = TExportTarget::Open(aFile, aReason);
    if (!target)
        return TExportEnd::eeWriteFailed;
    return target->Write(aIndex, aRules, aCompression, aCounts, aReason, aProgress);
}

TEntrySpillRule ExportSpillRule(const std::string& aFile, std::optional<std::uint64_t> aMemoryLimit)
{
    constexpr std::uint64_t kLeast = std::uint64_t{64} << 20;
    const std::uint64_t budget = aMemoryLimit ? *aMemoryLimit : std::max(AvailableMemory() / 2, kLeast);
    return {.MemoryBudget = budget, .Folder = aFile == "-" ? ScratchFolder() : ParentFolderOf(aFile, ".")};
}

TExportEnd ExportFolderToFile(const std::string& aFolder, const std::string& aFile, TExportCompression aCompression,
                              TExportCounts& aCounts, std::string& aReason, const TExportProgress& aProgress)
{
    if (!CanExportFolder(aFolder, aReason))
        return TExportEnd::eeFolderFailed;
    // FILE is checked, and its new file made, before the walk: a target that cannot be written
    // costs no scan.
    const std::unique_ptr<TExportTarget> target = TExportTarget::Open(aFile, aReason);
    if (!target)
        return TExportEnd::eeWriteFailed;
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SpillFiles(ExportSpillRule(aFile));
    scanner->Scan(aFolder, 0, 0);
    if (!scanner->Wait() || !scanner->Files()) {
        aReason = scanner->Failed() ? ScanFailedText(scanner->Failure()) : Translate("the scan did not finish");
        return TExportEnd::eeFolderFailed;
    }
    return target->Write(*scanner->Files(), scanner->Rules(), aCompression, aCounts, aReason, aProgress);
}
