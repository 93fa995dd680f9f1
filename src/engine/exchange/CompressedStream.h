// SPDX-License-Identifier: GPL-3.0-or-later
// gzip and zstd data read and written inside the program (zlib and libzstd), a piece at a time, so
// that no side ever holds a whole file: a decoder turns a file's bytes into the bytes they stand
// for, an encoder the other way round. Linux only, as the export and import files that use it.
#pragma once

#include "engine/exchange/NcduReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How many first bytes of a file DecoderFor needs to tell its kind.
inline constexpr std::size_t kMagicBytes = 4;

// One compressed stream being read, from its first byte on.
class TDecoder {
public:
    TDecoder() = default;
    virtual ~TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // Unpacks what it can of aIn into aOut (room for aSize > 0 bytes) and moves aIn's start past
    // the bytes it used. Returns how many bytes it wrote: 0 when it needs more input first. Called
    // with aIn empty, it hands out what it still holds. Returns -1 with aError, why the data cannot
    // be read ("the file is damaged (gzip: incorrect data check)", in the library's words where it
    // has them), when it is damaged, is no such data or needs more memory than is allowed; after
    // that, do not call it again. Throws std::bad_alloc when the library has no memory for its state.
    virtual std::ptrdiff_t Decode(std::string_view& aIn, char* aOut, std::size_t aSize, std::string& aError) = 0;
    // Whether the data read so far may end here: after a whole gzip member or zstd frame (and, for
    // gzip, after zero bytes of padding). At the end of the input, false means it was cut short.
    virtual bool Complete() const = 0;
    // The format's name for messages: "gzip" or "zstd".
    virtual const char* Format() const = 0;
};

// One compressed stream being written.
class TEncoder {
public:
    TEncoder() = default;
    virtual ~TEncoder() = default;
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    // Packs aIn and appends what comes out to aOut (which may stay empty: the library holds back
    // what it has not packed yet). With aFinish, aIn is the last of the data and the stream's end
    // is written too; call nothing after that. False with aError (the library's words) otherwise.
    virtual bool Encode(std::string_view aIn, bool aFinish, std::string& aOut, std::string& aError) = 0;
};

// Readers of what "gzip -dc" and "zstd -dc" read: one or more gzip members (then zero bytes of
// padding are let be, as gzip lets them be, but nothing else), or one or more zstd frames, each
// checked against its checksum, with skippable frames anywhere among them. A zstd window of more than 128 MiB (zstd --long=28 and up) is
// refused, as zstd refuses it, so that a small file cannot make the program hold more.
std::unique_ptr<TDecoder> MakeGzipDecoder();
std::unique_ptr<TDecoder> MakeZstdDecoder();
// The decoder for a file whose first kMagicBytes (or fewer) bytes are aFirstBytes: gzip's or zstd's
// magic number, or that of a zstd skippable frame; null for any other file.
std::unique_ptr<TDecoder> DecoderFor(std::string_view aFirstBytes);

// Writers of what "gzip -c" and "zstd -c" write: gzip at level 6, zstd at level 3 with a checksum.
std::unique_ptr<TEncoder> MakeGzipEncoder();
std::unique_ptr<TEncoder> MakeZstdEncoder();

// A source for ReadNcduExport that gives the bytes of aRaw unpacked by a decoder. It reads aRaw in
// pieces of 64 KiB when the parser asks for more, so it holds one piece and the decoder's state,
// whatever the data unpacks to. aRaw's errors (a stop included) pass through as they are; data
// that cannot be unpacked, or that ends inside a member or frame, ends reading with Failure() set.
class TDecompressedReader {
public:
    TDecompressedReader(TReadBytes aRaw, std::unique_ptr<TDecoder> aDecoder);
    // As TReadBytes: up to aSize bytes, 0 at the end of the data, -1 with aError.
    std::ptrdiff_t Read(char* aBuffer, std::size_t aSize, std::string& aError);
    // Why the data cannot be unpacked ("the file is damaged (its gzip data is cut short)") once
    // reading ended for that; empty before.
    const std::string& Failure() const { return FFailure; }

private:
    std::ptrdiff_t Failed(const std::string& aWhy, std::string& aError);

    TReadBytes FRaw;
    std::unique_ptr<TDecoder> FDecoder;
    std::vector<char> FBuffer; // the piece of aRaw read last
    std::string_view FIn;      // what of it the decoder has not used yet
    bool FRawEnded = false;
    std::string FFailure;
};
