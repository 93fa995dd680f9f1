// SPDX-License-Identifier: GPL-3.0-or-later
// A stdio stream for writers that take a FILE* (TNcduWriter) whose bytes an encoder packs into a
// file descriptor as they come (glibc's fopencookie). Linux only.
#pragma once

#include "engine/exchange/CompressedStream.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>

class TCompressingFile {
public:
    // Packs with aEncoder into aFd, which stays the caller's to close. Stream() is null when no
    // stream could be made (errno says why).
    TCompressingFile(int aFd, std::unique_ptr<TEncoder> aEncoder);
    // Closes the stream without writing the end of the data.
    ~TCompressingFile();
    TCompressingFile(const TCompressingFile&) = delete;
    TCompressingFile& operator=(const TCompressingFile&) = delete;

    std::FILE* Stream() const { return FStream; }

    // Flushes the stream, writes the end of the packed data when aFinish, and closes the stream.
    // False when a write failed, now or before: Reason() then says why.
    bool Close(bool aFinish);
    // Why a write failed: the system's reason ("No space left on device") or the encoder's words;
    // empty while none has.
    std::string Reason() const;
    // Whether the encoder failed (its words are then the reason); a write to aFd may fail too.
    bool EncoderFailed() const { return !FEncoderError.empty(); }

private:
    // The stream's write: packs aSize bytes and writes what comes out to FFd. 0 on a failure, with
    // errno set (the stream then reports an error).
    static ssize_t WriteCall(void* aCookie, const char* aBuffer, std::size_t aSize);
    // Packs aBytes (and the end, with aFinish) and writes all that comes out; false on a failure.
    bool Put(std::string_view aBytes, bool aFinish);

    int FFd;
    std::unique_ptr<TEncoder> FEncoder;
    std::FILE* FStream = nullptr;
    std::string FPacked; // what the encoder gave and is still to be written
    int FError = 0;      // errno of the first failure (EIO when the encoder failed)
    std::string FEncoderError;
};
