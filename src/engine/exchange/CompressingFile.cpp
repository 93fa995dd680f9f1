// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/exchange/CompressingFile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

TCompressingFile::TCompressingFile(int aFd, std::unique_ptr<TEncoder> aEncoder)
    : FFd(aFd),
      FEncoder(std::move(aEncoder))
{
    // Only the write callback is given, so reads, seeks and the close do nothing beyond what stdio
    // itself does. `this` is the cookie, so the object must stay where it is while the stream is
    // open.
    const cookie_io_functions_t calls{nullptr, &TCompressingFile::WriteCall, nullptr, nullptr};
    FStream = ::fopencookie(this, "wb", calls);
}

TCompressingFile::~TCompressingFile()
{
    // A stream still open here is closed without the data's end being written.
    if (FStream)
        Close(false);
}

bool TCompressingFile::Close(bool aFinish)
{
    if (!FStream)
        return false;
    // The flush passes the last buffered bytes through WriteCall. The end is written only when no
    // write has failed, now or before.
    bool sound = std::fflush(FStream) == 0 && FError == 0;
    if (aFinish && sound)
        sound = Put({}, true);
    // Nothing is left to write: the stream's close cannot fail on its own.
    std::fclose(FStream);
    FStream = nullptr;
    return sound && FError == 0;
}

std::string TCompressingFile::Reason() const
{
    if (!FEncoderError.empty())
        return FEncoderError;
    return FError != 0 ? std::strerror(FError) : std::string();
}

ssize_t TCompressingFile::WriteCall(void* aCookie, const char* aBuffer, std::size_t aSize)
{
    auto* self = static_cast<TCompressingFile*>(aCookie);
    // After the first failure, every later write fails at once. Returning 0 with errno set makes
    // stdio mark the stream's error.
    if (self->FError == 0 && self->Put({aBuffer, aSize}, false))
        return static_cast<ssize_t>(aSize);
    errno = self->FError;
    return 0;
}

bool TCompressingFile::Put(std::string_view aBytes, bool aFinish)
{
    // No exception may cross the C library's stream code, which holds the stream's lock.
    try {
        // FPacked holds only what this call packs.
        FPacked.clear();
        if (!FEncoder->Encode(aBytes, aFinish, FPacked, FEncoderError)) {
            FError = EIO;
            return false;
        }
    } catch (const std::exception&) { // no memory for the packed bytes
        FError = ENOMEM;
        return false;
    }
    std::size_t done = 0;
    while (done < FPacked.size()) {
        // The loop keeps writing until every byte is out, retrying after EINTR. A write that
        // returns 0 counts as EIO.
        const ssize_t wrote = ::write(FFd, FPacked.data() + done, FPacked.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            FError = wrote < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}
