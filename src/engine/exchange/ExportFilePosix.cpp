// SPDX-License-Identifier: GPL-3.0-or-later
// The new file is made with mkostemp beside its target (so the rename stays on one file system)
// and removed by its owner unless it was put in place. A compressed export goes through "gzip -c"
// or "zstd -c" in a child process (platform/linux/ChildProcess.h).
#include "engine/exchange/ExportFile.h"

#include "engine/exchange/NcduWriter.h"
#include "platform/FolderWalk.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"
#include "platform/linux/ChildProcess.h"
#include "platform/linux/PosixPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The compressor's name, "gzip" or "zstd".
const char* CompressorOf(TExportCompression aCompression)
{
    return aCompression == TExportCompression::ecZstd ? "zstd" : "gzip";
}

std::string CannotRunText(const char* aProgram)
{
    return std::string("cannot run '") + aProgram + "' to compress it (is it installed?)";
}

// The new file, removed unless it was put in place.
class TNewFile {
public:
    explicit TNewFile(std::string aPath) : FPath(std::move(aPath)) {}
    ~TNewFile()
    {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    const std::string& Path() const { return FPath; }
    void Release() { FPath.clear(); }

private:
    std::string FPath;
};

// Where the export's bytes go: the new file, straight or through a compressor (its output the file).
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
        FProgram = CompressorOf(aCompression);
        int streamFd = aFd;
        if (aCompression != TExportCompression::ecNone) {
            int in[2];
            int messages[2]; // its error messages, for the reason of a failure
            if (::pipe2(in, O_CLOEXEC) != 0)
                return Failed(errno, aReason);
            if (::pipe2(messages, O_CLOEXEC | O_NONBLOCK) != 0) {
                const int error = errno;
                ::close(in[0]);
                ::close(in[1]);
                return Failed(error, aReason);
            }
            const int error = FCompressor.Start({FProgram, "-c"}, {in[0], aFd, messages[1]});
            ::close(in[0]);
            ::close(messages[1]);
            FMessages = messages[0];
            if (error != 0) {
                ::close(in[1]);
                return ProgramCannotRun(error) ? Failed(CannotRunText(FProgram).c_str(), aReason)
                                               : Failed(error, aReason);
            }
            streamFd = in[1];
        }
        FStream = ::fdopen(streamFd, "wb");
        if (!FStream) {
            const int error = errno;
            if (streamFd != aFd)
                ::close(streamFd);
            return Failed(error, aReason);
        }
        return true;
    }

    std::FILE* Stream() const { return FStream; }

    // Closes the stream, waits for the compressor and closes the file; with aKeep, the file's
    // content is put on disk with the permissions aMode (and, where allowed, the owner aOwner)
    // first. False with aReason on a failure.
    bool End(std::string& aReason, bool aKeep = false, const struct stat* aOwner = nullptr, mode_t aMode = 0644)
    {
        int error = 0;
        const auto sync = [this, aMode, aOwner, &error] {
            if (aOwner && ::fchown(FFileFd, aOwner->st_uid, aOwner->st_gid) != 0) {
                // Not ours to give away: the file stays the writer's.
            }
            if (::fchmod(FFileFd, aMode) != 0 || ::fsync(FFileFd) != 0)
                error = errno;
        };
        const bool plain = !FCompressor.Running(); // then the stream is the file's own
        if (FStream) {
            if (std::fflush(FStream) != 0)
                error = errno;
            if (plain && aKeep && error == 0)
                sync();
            if (std::fclose(FStream) != 0 && error == 0)
                error = errno;
            FStream = nullptr;
            if (plain)
                FFileFd = -1;
        }
        std::string compressor;
        if (FCompressor.Running()) {
            const int status = FCompressor.Wait();
            if (status != 0)
                compressor = status == kCannotRunStatus
                    ? CannotRunText(FProgram)
                    : "'" + std::string(FProgram) + " -c' could not compress it" + CompressorMessage();
        }
        if (FMessages >= 0) {
            ::close(FMessages);
            FMessages = -1;
        }
        if (FFileFd >= 0) {
            if (aKeep && error == 0 && compressor.empty())
                sync();
            if (::close(FFileFd) != 0 && error == 0)
                error = errno;
            FFileFd = -1;
        }
        // A compressor that failed tells more than the pipe it left broken.
        if (!compressor.empty() && (error == 0 || error == EPIPE))
            aReason = compressor;
        else if (error != 0)
            aReason = std::strerror(error);
        return error == 0 && compressor.empty();
    }

private:
    // What the ended compressor said, as ": <its first line>", or "".
    std::string CompressorMessage() const
    {
        char buffer[512];
        const ssize_t got = ::read(FMessages, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        std::string_view text(buffer, static_cast<std::size_t>(got));
        text.remove_prefix(std::min(text.size(), text.find_first_not_of("\r\n \t")));
        text = text.substr(0, text.find('\n'));
        return text.empty() ? std::string() : ": " + std::string(text);
    }

    bool Failed(int aError, std::string& aReason) { return Failed(std::strerror(aError), aReason); }
    bool Failed(const char* aText, std::string& aReason)
    {
        aReason = aText;
        ::close(FFileFd);
        FFileFd = -1;
        return false;
    }

    int FFileFd = -1;
    const char* FProgram = "gzip";
    std::FILE* FStream = nullptr;
    TChildProcess FCompressor;
    int FMessages = -1; // the read end of the compressor's error messages
};

TExportEnd Failed(std::string& aReason, TExportEnd aEnd, int aError)
{
    aReason = aEnd == TExportEnd::eeCancelled ? std::string(kExportStopped) : std::strerror(aError != 0 ? aError : EIO);
    return aEnd;
}

} // namespace

bool CanExportFolder(const std::string& aPath, std::string& aError)
{
    std::string reason;
    switch (ExamineStartFolder(StartPathOf(aPath), reason)) {
    case TStartKind::skFolder: break;
    case TStartKind::skLink: aError = "it is a symbolic link; links are not followed"; return false;
    case TStartKind::skNotFolder: aError = "it is not a folder"; return false;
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

bool ResolveExportTarget(const std::string& aFile, std::string& aTarget, std::string& aError)
{
    aTarget = aFile;
    struct stat st {};
    if (::lstat(aFile.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true; // a new file
        aError = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // The link's target is written and the link stays a link; a link to nothing is left be.
        char* real = ::realpath(aFile.c_str(), nullptr);
        if (!real) {
            aError = std::string("it is a symbolic link that leads nowhere (") + std::strerror(errno) + ")";
            return false;
        }
        aTarget = real;
        std::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
        if (::stat(aTarget.c_str(), &st) != 0) {
            aError = std::strerror(errno);
            return false;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        aError = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        aError = "it is not a regular file (a device, a pipe or a socket), so it is not written over";
        return false;
    }
    return true;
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

TExportEnd ExportToFile(const std::string& aFolder, const std::string& aFile, TExportCompression aCompression,
                        TExportCounts& aCounts, std::string& aReason, const TExportProgress& aProgress)
{
    // A compressor that dies must not end the program: a write to its pipe fails with EPIPE
    // instead (the signal, sent to this thread alone, goes with it).
    sigset_t pipeSignal;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    struct TRestoreMask {
        sigset_t Mask;
        ~TRestoreMask() { ::pthread_sigmask(SIG_SETMASK, &Mask, nullptr); }
    } restore{before};

    // The folder first: nothing at aFile is looked at for a folder that cannot be exported.
    if (!CanExportFolder(aFolder, aReason))
        return TExportEnd::eeFolderFailed;
    std::string target;
    if (!ResolveExportTarget(aFile, target, aReason))
        return TExportEnd::eeWriteFailed;
    struct stat st {};
    const bool replaces = ::stat(target.c_str(), &st) == 0;
    const mode_t mode = replaces ? (st.st_mode & 07777) : 0644; // a replaced file keeps its permissions
    std::string newPath = target + ".part-XXXXXX";
    const int fd = ::mkostemp(newPath.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed(aReason, TExportEnd::eeWriteFailed, errno);
    TNewFile created(newPath);
    TExportOutput output;
    if (!output.Open(fd, aCompression, aReason))
        return TExportEnd::eeWriteFailed;
    std::FILE* out = output.Stream();
    TNcduWriter writer(out);
    writer.Begin("quarvel", GetAppVersion(), static_cast<std::int64_t>(std::time(nullptr)), GetComputerName());
    bool writeFailed = false;
    bool cancelled = false;
    const auto progress = [&](const TExportCounts& aSoFar) {
        // A full disk ends the walk at once, not after the whole tree was read for nothing.
        writeFailed = std::ferror(out) != 0;
        cancelled = !writeFailed && aProgress && !aProgress(aSoFar);
        return !writeFailed && !cancelled;
    };
    std::string walkError;
    const bool walked = ExportFolderTree(aFolder, writer, aCounts, walkError, progress);
    if (cancelled)
        return Failed(aReason, TExportEnd::eeCancelled, 0);
    if (!walked && !writeFailed) {
        aReason = walkError;
        return TExportEnd::eeFolderFailed;
    }
    errno = 0;
    if (writeFailed || !writer.Finish()) {
        // The reason: the first failed write's (a later call on the stream may have lost it), or
        // that of a flush, which tries the buffer again.
        int error = writer.Error();
        errno = 0;
        if (std::fflush(out) != 0 && errno != 0 && error == 0)
            error = errno;
        // A compressor that died says why better than the pipe it left broken.
        std::string ended;
        if (!output.End(ended) && error == EPIPE) {
            aReason = ended;
            return TExportEnd::eeWriteFailed;
        }
        return Failed(aReason, TExportEnd::eeWriteFailed, error);
    }
    if (!output.End(aReason, true, replaces ? &st : nullptr, mode))
        return TExportEnd::eeWriteFailed;
    // A cancel that came while the end was written still counts: the user asked for no file.
    if (aProgress && !aProgress(aCounts))
        return Failed(aReason, TExportEnd::eeCancelled, 0);
    if (::rename(created.Path().c_str(), target.c_str()) != 0)
        return Failed(aReason, TExportEnd::eeWriteFailed, errno);
    created.Release();
    // The rename lasts once the folder's entry is on disk.
    if (const int dirFd = ::open(ParentFolderOf(target, ".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return TExportEnd::eeSaved;
}
