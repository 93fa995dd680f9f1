// SPDX-License-Identifier: GPL-3.0-or-later
// zstd frames through libzstd's streaming calls, which go from one frame to the next by themselves
// and pass over skippable frames.
#include "engine/exchange/CompressedStream.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <new>

namespace {

// The largest window a frame may ask for: 128 MiB, the zstd program's own limit without --memory.
constexpr int kWindowLogMax = 27;
constexpr int kZstdLevel = 3; // the zstd program's default
constexpr std::size_t kOutPiece = 64 * 1024;

class TZstdDecoder final : public TDecoder {
public:
    TZstdDecoder() : FStream(ZSTD_createDCtx())
    {
        if (FStream == nullptr || ZSTD_isError(ZSTD_DCtx_setParameter(FStream, ZSTD_d_windowLogMax, kWindowLogMax))) {
            ZSTD_freeDCtx(FStream);
            throw std::bad_alloc();
        }
    }
    ~TZstdDecoder() override { ZSTD_freeDCtx(FStream); }
    TZstdDecoder(const TZstdDecoder&) = delete;
    TZstdDecoder& operator=(const TZstdDecoder&) = delete;

    std::ptrdiff_t Decode(std::string_view& aIn, char* aOut, std::size_t aSize, std::string& aError) override
    {
        // At the end of a frame, with nothing more to read, there is nothing to hand out.
        if (aIn.empty() && FFrameEnded)
            return 0;
        ZSTD_inBuffer in{aIn.data(), aIn.size(), 0};
        ZSTD_outBuffer out{aOut, aSize, 0};
        const std::size_t hint = ZSTD_decompressStream(FStream, &out, &in);
        aIn.remove_prefix(in.pos);
        if (ZSTD_isError(hint))
            return Failed(hint, aError);
        // 0: a frame is whole and all of it handed out. A call that did nothing says nothing.
        if (in.pos > 0 || out.pos > 0)
            FFrameEnded = hint == 0;
        return static_cast<std::ptrdiff_t>(out.pos);
    }

    bool Complete() const override { return FFrameEnded; }
    const char* Format() const override { return "zstd"; }

private:
    static std::ptrdiff_t Failed(std::size_t aCode, std::string& aError)
    {
        switch (ZSTD_getErrorCode(aCode)) {
        case ZSTD_error_memory_allocation: throw std::bad_alloc();
        case ZSTD_error_frameParameter_windowTooLarge:
            aError = "its zstd data needs a window of more than 128 MiB to be unpacked, more than is allowed";
            break;
        default: aError = std::string("the file is damaged (zstd: ") + ZSTD_getErrorName(aCode) + ")"; break;
        }
        return -1;
    }

    ZSTD_DCtx* FStream;
    bool FFrameEnded = false; // the data begins with a frame's magic number
};

class TZstdEncoder final : public TEncoder {
public:
    TZstdEncoder() : FStream(ZSTD_createCCtx())
    {
        if (FStream == nullptr || ZSTD_isError(ZSTD_CCtx_setParameter(FStream, ZSTD_c_compressionLevel, kZstdLevel)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(FStream, ZSTD_c_checksumFlag, 1))) {
            ZSTD_freeCCtx(FStream);
            throw std::bad_alloc();
        }
    }
    ~TZstdEncoder() override { ZSTD_freeCCtx(FStream); }
    TZstdEncoder(const TZstdEncoder&) = delete;
    TZstdEncoder& operator=(const TZstdEncoder&) = delete;

    bool Encode(std::string_view aIn, bool aFinish, std::string& aOut, std::string& aError) override
    {
        ZSTD_inBuffer in{aIn.data(), aIn.size(), 0};
        for (;;) {
            const std::size_t had = aOut.size();
            aOut.resize(had + kOutPiece);
            ZSTD_outBuffer out{aOut.data() + had, kOutPiece, 0};
            const std::size_t left = ZSTD_compressStream2(FStream, &out, &in, aFinish ? ZSTD_e_end : ZSTD_e_continue);
            aOut.resize(had + out.pos);
            if (ZSTD_isError(left)) {
                if (ZSTD_getErrorCode(left) == ZSTD_error_memory_allocation)
                    throw std::bad_alloc();
                aError = std::string("zstd: ") + ZSTD_getErrorName(left);
                return false;
            }
            // The end is written once nothing is left to flush; otherwise all must be taken in.
            if (aFinish ? left == 0 : in.pos == in.size)
                return true;
        }
    }

private:
    ZSTD_CCtx* FStream;
};

} // namespace

std::unique_ptr<TDecoder> MakeZstdDecoder() { return std::make_unique<TZstdDecoder>(); }

std::unique_ptr<TEncoder> MakeZstdEncoder() { return std::make_unique<TZstdEncoder>(); }
