// SPDX-License-Identifier: GPL-3.0-or-later
// A compressed export is unpacked as the parser asks for bytes (TDecompressedReader). Every wait
// for bytes is a poll() of at most kPollMs, so that a stop is seen while a pipe or FIFO stays
// silent.
#include "engine/exchange/ImportFile.h"

#include "engine/exchange/CompressedStream.h"
#include "engine/scan/TreeCounts.h"
#include "platform/ScratchFile.h"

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
// When the system cannot tell how much memory it has free.
constexpr std::uint64_t kBudgetUnknown = std::uint64_t{1} << 30;
constexpr const char* kNoMemory = "not enough memory to read it";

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

// The first kMagicBytes bytes of aFd (fewer in a shorter file) in aPrefix; false with aError.
bool ReadFirstBytes(int aFd, std::string& aPrefix, std::string& aError, const std::atomic<bool>* aStop)
{
    aPrefix.assign(kMagicBytes, '\0');
    std::size_t have = 0;
    while (have < aPrefix.size()) {
        const std::ptrdiff_t got = ReadSome(aFd, aPrefix.data() + have, aPrefix.size() - have, aError, aStop);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    aPrefix.resize(have);
    return true;
}

std::optional<TImportedScan> Import(const std::string& aPath, const std::string& aShown, std::int64_t aFileSizeLimit,
                                    std::string& aError, TImportLimits aLimits)
{
    if (!aLimits.MaxMemory) {
        // Half of it: the program, and what else runs, keep the other half.
        const std::uint64_t free = AvailableMemory();
        aLimits.MaxMemory = free > 0 ? free / 2 : kBudgetUnknown;
    }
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
    // The first bytes tell a compressed file; standard input cannot be rewound, so they are kept.
    std::string prefix;
    std::string error;
    if (!ReadFirstBytes(fd, prefix, error, aLimits.Stop)) {
        aError = aShown + ": " + error;
        return std::nullopt;
    }
    std::size_t prefixLeft = prefix.size();
    const TReadBytes raw = [&](char* aBuffer, std::size_t aSize, std::string& aReadError) -> std::ptrdiff_t {
        if (prefixLeft > 0) {
            const std::size_t take = std::min(aSize, prefixLeft);
            std::memcpy(aBuffer, prefix.data() + (prefix.size() - prefixLeft), take);
            prefixLeft -= take;
            return static_cast<std::ptrdiff_t>(take);
        }
        return ReadSome(fd, aBuffer, aSize, aReadError, aLimits.Stop);
    };
    std::optional<TImportedScan> scan;
    if (std::unique_ptr<TDecoder> decoder = DecoderFor(prefix)) {
        TDecompressedReader reader(raw, std::move(decoder));
        scan = ReadNcduExport([&reader](char* aBuffer, std::size_t aSize,
                                        std::string& aReadError) { return reader.Read(aBuffer, aSize, aReadError); },
                              aFileSizeLimit, error, aLimits);
        // Data that cannot be unpacked is told as such, not as a place in what it unpacked to.
        if (!scan && !reader.Failure().empty())
            error = reader.Failure();
    } else {
        scan = ReadNcduExport(raw, aFileSizeLimit, error, aLimits);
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
        if (made <= 0 && aPath != "-" && ::stat(aPath.c_str(), &file) == 0 && file.st_mtime > 0 &&
            file.st_mtime <= kLastKnownTime)
            made = static_cast<std::int64_t>(file.st_mtime);
        TScanProgress counts;
        counts.FFiles = scan->RegularFiles;
        counts.FFolders = scan->FoldersBelow;
        counts.FCounted = scan->Counted;
        counts.FBytes = scan->Folders.FolderSize(scan->RootPath).value_or(0);
        counts.FUnreadable = scan->Unreadable;
        counts.FSizeLimit = aFileSizeLimit;
        if (scan->Index) {
            const TTreeCount below = CountBelowStart(*scan->Index);
            counts.FFiles = below.Files;
            counts.FFolders = below.Folders;
            counts.FUnreadable = below.Unreadable;
        }
        TOpenedScan opened;
        opened.Host = std::move(scan->Host);
        opened.ProgName = std::move(scan->ProgName);
        opened.Rules = std::move(scan->Rules);
        std::vector<TUnreadableFolder> unreadable;
        unreadable.reserve(scan->UnreadableFolders.size());
        for (std::string& folder : scan->UnreadableFolders)
            unreadable.push_back({std::move(folder), kUnreadableWhenSaved});
        opened.Scanner =
            TScanner::FromResult(std::move(scan->RootPath), std::move(scan->Folders), std::move(scan->LargestFiles),
                                 counts, aFileSizeLimit, made, std::move(unreadable), std::move(scan->Index));
        if (opened.Rules)
            opened.Scanner->SetRules(*opened.Rules);
        return opened;
    });
}
