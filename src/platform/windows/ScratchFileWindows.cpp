// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScratchFile.h"

#include "platform/LongPath.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

HANDLE HandleOf(std::intptr_t aHandle)
{
    return reinterpret_cast<HANDLE>(aHandle);
} // NOLINT(performance-no-int-to-ptr)

// Each read and write names its own position, split into the low and high 32 bits: 0x100000005
// gives Offset 5 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t aOffset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(aOffset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(aOffset >> 32);
    return at;
}

} // namespace

std::unique_ptr<TScratchFile> TScratchFile::Create(const std::string& aFolder, TFileError& aError)
{
    // Shared by all calls and threads, so two names made in the same tick by one process still
    // differ.
    static std::atomic<unsigned> made{0};
    const std::string folder = aFolder.empty() ? "." : aFolder;
    // The system removes the file when its last handle closes, also when the process is killed.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = folder + "\\.quarvel-scratch-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(made++) + "-" + std::to_string(::GetTickCount64());
        // Share mode 0 with CREATE_NEW means the file is never opened twice and an existing file
        // is never taken over.
        HANDLE file = ::CreateFileW(Widen(AddLongPathPrefix(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::unique_ptr<TScratchFile>(new TScratchFile(reinterpret_cast<std::intptr_t>(file), folder));
        // Only a name clash tries again with a new name; any other failure ends at once.
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            aError = {ErrnoFromWin32(::GetLastError()), folder};
            return nullptr;
        }
    }
    // After 16 clashes in a row the outcome is EEXIST.
    aError = {EEXIST, folder};
    return nullptr;
}

TScratchFile::~TScratchFile() { ::CloseHandle(HandleOf(FHandle)); }

TFileError TScratchFile::Append(std::string_view aBytes, std::uint64_t& aOffset)
{
    for (std::size_t done = 0; done < aBytes.size();) {
        OVERLAPPED at = At(FEnd + done);
        // Each part is at most 2^30 bytes, so it fits a DWORD count, and it is written at FEnd
        // plus what is already written.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(aBytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(HandleOf(FHandle), aBytes.data() + done, part, &written, &at) || written == 0) {
            const DWORD error = ::GetLastError();
            // A write of 0 bytes with no system error is taken to mean a full disk.
            return {written == 0 && error == ERROR_SUCCESS ? ENOSPC : ErrnoFromWin32(error), FFolder};
        }
        done += written;
    }
    // FEnd moves only once every byte is written; after a failure, the next Append writes over the
    // partial bytes.
    aOffset = FEnd;
    FEnd += aBytes.size();
    return {};
}

TFileError TScratchFile::ReadAt(std::uint64_t aOffset, char* aInto, std::size_t aLength) const
{
    for (std::size_t done = 0; done < aLength;) {
        OVERLAPPED at = At(aOffset + done);
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(aLength - done, 1u << 30));
        DWORD read = 0;
        // Reading 0 bytes means the range runs past the end, which is reported as EIO.
        if (!::ReadFile(HandleOf(FHandle), aInto + done, part, &read, &at) || read == 0)
            return {read == 0 && ::GetLastError() == ERROR_SUCCESS ? EIO : ErrnoFromWin32(::GetLastError()), FFolder};
        done += read;
    }
    return {};
}

std::string ScratchFolder()
{
    // A non-empty TMPDIR comes before the system's temporary folder.
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0')
        return tmp;
    std::wstring path(MAX_PATH + 1, L'\0');
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    // A result as large as the buffer means the path did not fit, so the current folder "." is
    // used.
    if (n == 0 || n >= path.size())
        return ".";
    path.resize(n);
    return Narrow(path);
}

std::uint64_t AvailableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    // 0 when the system cannot report its memory.
    return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}
