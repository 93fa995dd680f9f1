// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

std::unique_ptr<TScratchFile> TScratchFile::Create(const std::string& aFolder, TFileError& aError)
{
    // An empty folder means the current directory.
    const std::string folder = aFolder.empty() ? "." : aFolder;
    // An unnamed file where the file system offers them; else a named one, unlinked at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // These errors are the ones the fallback treats as the file system not offering O_TMPFILE; any
    // other error is reported as is.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = folder + "/.quarvel-scratch-XXXXXX";
        // mkostemp replaces the six X characters in place. Unlinking right away leaves only the
        // descriptor, so the file vanishes when it is closed.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0) {
        aError = {errno, folder};
        return nullptr;
    }
    return std::unique_ptr<TScratchFile>(new TScratchFile(fd, folder));
}

TScratchFile::~TScratchFile() { ::close(static_cast<int>(FHandle)); }

TFileError TScratchFile::Append(std::string_view aBytes, std::uint64_t& aOffset)
{
    const int fd = static_cast<int>(FHandle);
    for (std::size_t done = 0; done < aBytes.size();) {
        // pwrite at FEnd ignores the file offset. Short writes continue from where they stopped,
        // and EINTR is retried.
        const ssize_t w = ::pwrite(fd, aBytes.data() + done, aBytes.size() - done, static_cast<off_t>(FEnd + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write of zero bytes makes no progress, so it is reported as ENOSPC rather than
            // looping.
            const int error = w < 0 ? errno : ENOSPC;
            // Gives the room back; the end stays where it was.
            (void)::ftruncate(fd, static_cast<off_t>(FEnd));
            return {error, FFolder};
        }
        done += static_cast<std::size_t>(w);
    }
    // aOffset is set only on success. With FEnd 100 and 10 bytes, aOffset becomes 100 and FEnd
    // 110.
    aOffset = FEnd;
    FEnd += aBytes.size();
    return {};
}

TFileError TScratchFile::ReadAt(std::uint64_t aOffset, char* aInto, std::size_t aLength) const
{
    const int fd = static_cast<int>(FHandle);
    for (std::size_t done = 0; done < aLength;) {
        const ssize_t r = ::pread(fd, aInto + done, aLength - done, static_cast<off_t>(aOffset + done));
        if (r < 0 && errno == EINTR)
            continue;
        // A read of zero bytes means the file ends before aLength, which is reported as EIO.
        if (r <= 0)
            return {r < 0 ? errno : EIO, FFolder};
        done += static_cast<std::size_t>(r);
    }
    return {};
}

std::string ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/var/tmp";
}

// Reads /proc/meminfo's MemAvailable value, given in KiB, and returns it in bytes. It returns 0
// when the file or line is missing.
std::uint64_t AvailableMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("MemAvailable:")) {
            // 13 is the length of "MemAvailable:", so only the number and its unit are parsed.
            std::istringstream fields(line.substr(13));
            std::uint64_t kib = 0;
            fields >> kib;
            return kib * 1024;
        }
    return 0;
}
