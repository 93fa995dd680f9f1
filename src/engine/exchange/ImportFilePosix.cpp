// SPDX-License-Identifier: GPL-3.0-or-later
// A compressed export goes through the decompressing program in a pipe: a first child copies the
// bytes already read and the rest of the input into it (standard input cannot be rewound), a
// second child runs the program (both platform/linux/ChildProcess.h). Every wait for bytes is a
// poll() of at most kPollMs, so that a stop is seen while a pipe or FIFO stays silent.
#include "engine/exchange/ImportFile.h"

#include "platform/linux/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
constexpr const char* kNoMemory = "not enough memory to read it";

// A program that decompresses what it reads on standard input ("PROGRAM -dc"), told by the
// first bytes of a file.
struct TDecompressor {
    const char* Program;
    const unsigned char* Magic;
    std::size_t MagicSize;
    int WarningStatus; // an exit status that warns but vouches for the data; -1: none
};

constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kZstdMagic[] = {0x28, 0xb5, 0x2f, 0xfd};
// gzip exits with 2 for "decompression OK, trailing garbage ignored" (padding after the data).
constexpr TDecompressor kDecompressors[] = {
    {"gzip", kGzipMagic, sizeof kGzipMagic, 2},
    {"zstd", kZstdMagic, sizeof kZstdMagic, -1},
};

const TDecompressor* DecompressorOf(const std::string& aPrefix)
{
    for (const TDecompressor& decompressor : kDecompressors)
        if (aPrefix.size() >= decompressor.MagicSize &&
            std::memcmp(aPrefix.data(), decompressor.Magic, decompressor.MagicSize) == 0)
            return &decompressor;
    return nullptr;
}

// aError = "FILE: aText", or empty when there is not even memory for that.
void SetError(std::string& aError, const std::string& aPath, const char* aText) noexcept
{
    try {
        aError = (aPath == "-" ? std::string("standard input") : aPath) + ": " + aText;
    } catch (const std::exception&) {
        aError.clear();
    }
}

bool Stopped(const std::atomic<bool>* aStop) { return aStop && aStop->load(std::memory_order_relaxed); }

// Up to aSize bytes of aFd, 0 at its end; -1 with aError on an error or, as "stopped", once aStop
// holds true. Waits for bytes in slices, looking at aStop between them.
std::ptrdiff_t ReadSome(int aFd, char* aBuffer, std::size_t aSize, std::string& aError, const std::atomic<bool>* aStop)
{
    for (;;) {
        if (Stopped(aStop)) {
            aError = "stopped";
            return -1;
        }
        pollfd wait{aFd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, kPollMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0) {
            aError = std::strerror(errno);
            return -1;
        }
        const ssize_t got = ::read(aFd, aBuffer, aSize);
        if (got >= 0)
            return got;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            aError = std::strerror(errno);
            return -1;
        }
    }
}

// The bytes of aFd after aPrefix (already read from it), decompressed by aDecompressor. A parse
// that read the program's output to its end is only as sound as the program's exit status says.
std::optional<TImportedScan> ReadDecompressed(int aFd, const std::string& aPrefix, const TDecompressor& aDecompressor,
                                              std::int64_t aFileSizeLimit, std::string& aError,
                                              const TImportLimits& aLimits)
{
    const char* program = aDecompressor.Program;
    const std::string cannotRun = std::string("cannot run '") + program + "' to decompress it (is it installed?)";
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return aError = std::strerror(errno), std::nullopt;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        aError = std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return std::nullopt;
    }
    // Each one that still runs when they are dropped is killed and waited for, the program first.
    TChildProcess feeder;
    TChildProcess decompressor;
    int error = decompressor.Start({program, "-dc"}, {in[0], out[1]});
    if (error == 0)
        error = feeder.StartCopy(aPrefix, aFd, in[1]);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[1]);
    if (error != 0) {
        ::close(out[0]);
        aError = !decompressor.Running() && ProgramCannotRun(error) ? cannotRun : std::string(std::strerror(error));
        return std::nullopt;
    }
    const int from = out[0];
    bool ended = false; // the program's output was read to its end
    std::optional<TImportedScan> scan = ReadNcduExport(
        [&](char* aBuffer, std::size_t aSize, std::string& aReadError) {
            const std::ptrdiff_t got = ReadSome(from, aBuffer, aSize, aReadError, aLimits.Stop);
            ended = ended || got == 0;
            return got;
        },
        aFileSizeLimit, aError, aLimits);
    ::close(from);
    // A parse that succeeds reads to the end, so here it gave up first (bad bytes, a stop): the
    // children are killed, and what they make of that is no news about the data.
    if (!ended)
        return std::nullopt;
    // Its output has ended, so the program is at its end too and has judged the data.
    const int status = decompressor.Wait();
    if (status == kCannotRunStatus)
        return aError = cannotRun, std::nullopt;
    const bool sound = status == 0 || (status > 0 && status == aDecompressor.WarningStatus);
    if (sound)
        return scan;
    const std::string damaged = std::string("the file is damaged ('") + program + " -dc' failed)";
    aError = scan ? damaged : aError + " (" + damaged + ")";
    return std::nullopt;
}

std::optional<TImportedScan> Import(const std::string& aPath, const std::string& aShown, std::int64_t aFileSizeLimit,
                                    std::string& aError, const TImportLimits& aLimits)
{
    const bool standardInput = aPath == "-";
    // Without O_NONBLOCK, opening a FIFO waits for a writer, and no stop could end the wait.
    const int fd = standardInput ? 0 : ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        aError = aShown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct TCloser {
        int Fd;
        bool Own;
        ~TCloser()
        {
            if (Own)
                ::close(Fd);
        }
    } closer{fd, !standardInput};
    // Reads wait in poll(); the feeder child reads with the usual blocking calls.
    if (!standardInput) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            aError = aShown + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    // The first bytes tell a compressed file.
    std::string prefix(4, '\0');
    std::size_t have = 0;
    std::string error;
    while (have < prefix.size()) {
        const std::ptrdiff_t got = ReadSome(fd, prefix.data() + have, prefix.size() - have, error, aLimits.Stop);
        if (got < 0) {
            aError = aShown + ": " + error;
            return std::nullopt;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    prefix.resize(have);
    std::optional<TImportedScan> scan;
    if (const TDecompressor* decompressor = DecompressorOf(prefix)) {
        scan = ReadDecompressed(fd, prefix, *decompressor, aFileSizeLimit, error, aLimits);
    } else {
        std::size_t prefixLeft = prefix.size();
        scan = ReadNcduExport(
            [&](char* aBuffer, std::size_t aSize, std::string& aReadError) -> std::ptrdiff_t {
                if (prefixLeft > 0) {
                    const std::size_t take = std::min(aSize, prefixLeft);
                    std::memcpy(aBuffer, prefix.data() + (prefix.size() - prefixLeft), take);
                    prefixLeft -= take;
                    return static_cast<std::ptrdiff_t>(take);
                }
                return ReadSome(fd, aBuffer, aSize, aReadError, aLimits.Stop);
            },
            aFileSizeLimit, error, aLimits);
    }
    if (!scan)
        aError = aShown + ": " + error;
    return scan;
}

// aRead's outcome, with every exception it throws turned into aError: nothing in a file ends the
// program.
template <typename TRead>
auto WithoutThrowing(const std::string& aPath, std::string& aError, TRead aRead) noexcept -> decltype(aRead())
{
    try {
        return aRead();
    } catch (const std::bad_alloc&) {
        SetError(aError, aPath, kNoMemory);
    } catch (const std::length_error&) {
        SetError(aError, aPath, kNoMemory);
    } catch (const std::exception& e) {
        SetError(aError, aPath, e.what());
    }
    return std::nullopt;
}

} // namespace

std::optional<TImportedScan> ImportScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits) noexcept
{
    return WithoutThrowing(aPath, aError, [&]() -> std::optional<TImportedScan> {
        const std::string shown = aPath == "-" ? std::string("standard input") : aPath;
        return Import(aPath, shown, aFileSizeLimit, aError, aLimits);
    });
}

std::optional<TOpenedScan> OpenScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                        const TImportLimits& aLimits) noexcept
{
    return WithoutThrowing(aPath, aError, [&]() -> std::optional<TOpenedScan> {
        std::optional<TImportedScan> scan = ImportScanFile(aPath, aFileSizeLimit, aError, aLimits);
        if (!scan)
            return std::nullopt;
        std::int64_t made = scan->Timestamp;
        struct stat file {};
        if (made <= 0 && aPath != "-" && ::stat(aPath.c_str(), &file) == 0)
            made = static_cast<std::int64_t>(file.st_mtime);
        TScanProgress counts;
        counts.FFiles = scan->Files;
        counts.FFolders = scan->FolderCount;
        counts.FCounted = scan->Counted;
        counts.FBytes = scan->Folders.FolderSize(scan->RootPath).value_or(0);
        counts.FUnreadable = scan->Unreadable;
        counts.FSizeLimit = aFileSizeLimit;
        TOpenedScan opened;
        opened.Host = std::move(scan->Host);
        opened.ProgName = std::move(scan->ProgName);
        std::vector<TUnreadableFolder> unreadable;
        unreadable.reserve(scan->UnreadableFolders.size());
        for (std::string& folder : scan->UnreadableFolders)
            unreadable.push_back({std::move(folder), kUnreadableWhenSaved});
        opened.Scanner =
            TScanner::FromResult(std::move(scan->RootPath), std::move(scan->Folders), std::move(scan->LargestFiles),
                                 counts, aFileSizeLimit, made, std::move(unreadable));
        return opened;
    });
}
