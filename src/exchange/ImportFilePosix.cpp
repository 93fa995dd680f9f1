// SPDX-License-Identifier: GPL-3.0-or-later
// A compressed export goes through the decompressing program in a pipe: a first child copies the
// bytes already read and the rest of the input into it (standard input cannot be rewound), a
// second child runs the program. The children do nothing but read, write, dup2 and exec, so this
// is safe in a program that runs threads.
#include "exchange/ImportFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The two leading bytes of a gzip stream. The four-byte prefix that ImportScanFile reads is enough
// to test for this signature and for the zstd one.
constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
// The four leading bytes of a zstd frame. This is the longest signature, which is why the prefix
// read is four bytes long.
constexpr unsigned char kZstdMagic[] = {0x28, 0xb5, 0x2f, 0xfd};

// False when aBytes is shorter than the signature, so an input of zero to three bytes can match
// neither zstd nor gzip if too short and is handed to the plain parser.
bool StartsWith(const std::string& aBytes, const unsigned char* aMagic, std::size_t aSize)
{
    return aBytes.size() >= aSize && std::memcmp(aBytes.data(), aMagic, aSize) == 0;
}

// write may take only part of the data, so this loops until all of it is written. EINTR is
// retried, and an error or a zero-byte write returns false, which the feeder turns into exit
// status 1.
bool WriteAll(int aFd, const char* aData, std::size_t aSize)
{
    while (aSize > 0) {
        const ssize_t done = ::write(aFd, aData, aSize);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        aData += done;
        aSize -= static_cast<std::size_t>(done);
    }
    return true;
}

// Returns the byte count, 0 at the end, or -1 with aError set to errno's text, retrying on EINTR.
// This matches the read callback that ReadNcduExport expects.
std::ptrdiff_t ReadSome(int aFd, char* aBuffer, std::size_t aSize, std::string& aError)
{
    for (;;) {
        const ssize_t got = ::read(aFd, aBuffer, aSize);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            aError = std::strerror(errno);
            return -1;
        }
    }
}

// Retries waitpid when a signal interrupts it, so the child is reaped and its status returned.
int WaitFor(pid_t aPid)
{
    int status = 0;
    while (::waitpid(aPid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// The bytes of aFd after aPrefix (already read from it), decompressed by aProgram.
std::optional<TImportedScan> ReadDecompressed(int aFd, const std::string& aPrefix, const char* aProgram,
                                              std::int64_t aFileSizeLimit, std::string& aError,
                                              const TImportLimits& aLimits)
{
    // in carries compressed bytes from the feeder to the program, and out carries decompressed
    // bytes back to this process. O_CLOEXEC keeps stray copies out of the exec'd program, and dup2
    // clears the flag on descriptors 0 and 1.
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
    // Decompressor child. Exit status 126 means dup2 failed and 127 means exec failed; the parent
    // tests 127 after the parse.
    const pid_t program = ::fork();
    if (program == 0) {
        if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0)
            ::_exit(126);
        ::execlp(aProgram, aProgram, "-dc", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The feeder is forked only when the first fork worked; otherwise -1 marks it failed for the
    // check below.
    const pid_t feeder = program > 0 ? ::fork() : -1;
    // Feeder child. It gets the default SIGPIPE action so that writing into a pipe the program no
    // longer reads ends it. It closes in[0] so such writes can fail at all, and out[1] so the
    // parent sees the end once the program exits.
    if (feeder == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::close(in[0]);
        ::close(out[0]);
        ::close(out[1]);
        // 64 KiB copy buffer on the child's stack.
        char buffer[65536];
        if (!WriteAll(in[1], aPrefix.data(), aPrefix.size()))
            ::_exit(1);
        // Copies the rest of aFd, exiting 0 at its end or 1 on an error. Exiting drops the last
        // write end of in, so the program sees end of input.
        for (;;) {
            const ssize_t got = ::read(aFd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                ::_exit(got == 0 ? 0 : 1);
            if (!WriteAll(in[1], buffer, static_cast<std::size_t>(got)))
                ::_exit(1);
        }
    }
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[1]);
    // The parent has closed both pipe ends it does not read. Had it kept in[1] or out[1], the
    // program would never see end of input, or the parser would never see end of output.
    if (program < 0 || feeder < 0) {
        aError = std::strerror(errno);
        ::close(out[0]);
        // If only the feeder failed, the program is already running. With every write end of in
        // closed it reaches end of input, so it can be waited for.
        if (program > 0)
            WaitFor(program);
        return std::nullopt;
    }
    // The parser pulls decompressed bytes straight from out[0] through ReadSome.
    const int from = out[0];
    std::optional<TImportedScan> scan =
        ReadNcduExport([from](char* aBuffer, std::size_t aSize,
                              std::string& aReadError) { return ReadSome(from, aBuffer, aSize, aReadError); },
                       aFileSizeLimit, aError, aLimits);
    ::close(from);           // a program still writing ends on SIGPIPE
    ::kill(feeder, SIGTERM); // nothing more is needed, and it may wait on a terminal
    // The program's status is kept because it decides the error text. The feeder is reaped as
    // well, so no child is left unwaited.
    const int status = WaitFor(program);
    WaitFor(feeder);
    // An exec failure in the child replaces whatever parse error came from the empty output.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return aError = std::string("cannot run '") + aProgram + "' to decompress it (is it installed?)", std::nullopt;
    // A nonzero exit only explains a failed parse; a parse that succeeded is returned as it is.
    if (!scan && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        aError += std::string(" ('") + aProgram + " -dc' failed: the compressed data is damaged)";
    return scan;
}

} // namespace

// Sniffs the first bytes, then parses either plain or through ReadDecompressed. Every error is
// prefixed with the file's shown name.
std::optional<TImportedScan> ImportScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits)
{
    // "-" means descriptor 0. It belongs to the process, so it is never closed here.
    const bool standardInput = aPath == "-";
    const int fd = standardInput ? 0 : ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string shown = standardInput ? std::string("standard input") : aPath;
    if (fd < 0) {
        aError = shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The first bytes tell a compressed file.
    std::string prefix(4, '\0');
    // read may return fewer bytes than asked, so this loops until four bytes arrive or the input
    // ends.
    std::size_t have = 0;
    std::string error;
    while (have < prefix.size()) {
        const std::ptrdiff_t got = ReadSome(fd, prefix.data() + have, prefix.size() - have, error);
        if (got < 0) {
            aError = shown + ": " + error;
            if (!standardInput)
                ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    // A two-byte file leaves a two-byte prefix. An empty one leaves none, matches no signature,
    // and the parser then fails expecting '['.
    prefix.resize(have);
    std::optional<TImportedScan> scan;
    if (StartsWith(prefix, kGzipMagic, sizeof kGzipMagic) || StartsWith(prefix, kZstdMagic, sizeof kZstdMagic)) {
        const char* program = StartsWith(prefix, kGzipMagic, sizeof kGzipMagic) ? "gzip" : "zstd";
        // Errors go into the local error and get the shown name at the end, like those of the
        // plain path.
        scan = ReadDecompressed(fd, prefix, program, aFileSizeLimit, error, aLimits);
    } else {
        // Bytes of the prefix not yet handed to the parser. The callback serves these first: a 64
        // KiB request right after sniffing gets the four prefix bytes, and later requests read fd.
        std::size_t prefixLeft = prefix.size();
        scan = ReadNcduExport(
            [&](char* aBuffer, std::size_t aSize, std::string& aReadError) -> std::ptrdiff_t {
                if (prefixLeft > 0) {
                    const std::size_t take = std::min(aSize, prefixLeft);
                    std::memcpy(aBuffer, prefix.data() + (prefix.size() - prefixLeft), take);
                    prefixLeft -= take;
                    return static_cast<std::ptrdiff_t>(take);
                }
                return ReadSome(fd, aBuffer, aSize, aReadError);
            },
            aFileSizeLimit, error, aLimits);
    }
    if (!standardInput)
        ::close(fd);
    if (!scan)
        aError = shown + ": " + error;
    return scan;
}

// Imports the file and turns the result into a TOpenedScan whose scanner is built from the
// imported tree, largest files and counts.
std::optional<TOpenedScan> OpenScanFile(const std::string& aPath, std::int64_t aFileSizeLimit, std::string& aError,
                                        const TImportLimits& aLimits)
{
    std::optional<TImportedScan> scan = ImportScanFile(aPath, aFileSizeLimit, aError, aLimits);
    if (!scan)
        return std::nullopt;
    // The export's own timestamp is used when positive. Otherwise the file's modification time is
    // used; standard input has no file to stat, so it keeps the exported value.
    std::int64_t made = scan->Timestamp;
    struct stat file {};
    if (made <= 0 && aPath != "-" && ::stat(aPath.c_str(), &file) == 0)
        made = static_cast<std::int64_t>(file.st_mtime);
    // FBytes is what the tree reports for the root folder, or 0 when it reports nothing.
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
    // scan's members are moved out here and scan is not used afterwards.
    opened.Scanner = TScanner::FromResult(std::move(scan->RootPath), std::move(scan->Folders),
                                          std::move(scan->LargestFiles), counts, aFileSizeLimit, made);
    return opened;
}
