// SPDX-License-Identifier: GPL-3.0-or-later
// gzip members through zlib: windowBits 15 + 16 asks for the gzip header and trailer (CRC-32 and
// length), which inflate checks and deflate writes.
#include "engine/exchange/CompressedStream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int kGzipWindow = 15 + 16;
constexpr int kGzipLevel = 6;    // gzip's own default
constexpr int kGzipMemLevel = 8; // zlib's and gzip's default
constexpr std::size_t kOutPiece = 64 * 1024;

// zlib counts in uInt: a larger piece goes in in turns.
uInt Fit(std::size_t aSize)
{
    return static_cast<uInt>(std::min<std::size_t>(aSize, std::numeric_limits<uInt>::max()));
}

std::string ZlibWords(const z_stream& aStream, int aCode)
{
    return std::string("gzip: ") + (aStream.msg != nullptr ? aStream.msg : zError(aCode));
}

class TGzipDecoder final : public TDecoder {
public:
    TGzipDecoder()
    {
        if (inflateInit2(&FStream, kGzipWindow) != Z_OK)
            throw std::bad_alloc();
    }
    ~TGzipDecoder() override { inflateEnd(&FStream); }
    TGzipDecoder(const TGzipDecoder&) = delete;
    TGzipDecoder& operator=(const TGzipDecoder&) = delete;

    std::ptrdiff_t Decode(std::string_view& aIn, char* aOut, std::size_t aSize, std::string& aError) override
    {
        if (FPart == TPart::gpBetween && !aIn.empty() && !NextPart(aIn, aError))
            return -1;
        if (FPart == TPart::gpPadding) {
            if (aIn.find_first_not_of('\0') != std::string_view::npos) {
                aError = kNotPadding;
                return -1;
            }
            aIn = {};
        }
        if (FPart != TPart::gpMember)
            return 0;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib does not write through next_in
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aIn.data()));
        FStream.avail_in = Fit(aIn.size());
        FStream.next_out = reinterpret_cast<Bytef*>(aOut);
        FStream.avail_out = Fit(aSize);
        const int code = inflate(&FStream, Z_NO_FLUSH);
        aIn.remove_prefix(static_cast<std::size_t>(reinterpret_cast<const char*>(FStream.next_in) - aIn.data()));
        const auto made = reinterpret_cast<char*>(FStream.next_out) - aOut;
        switch (code) {
        case Z_STREAM_END: FPart = TPart::gpBetween; break;
        case Z_OK:
        case Z_BUF_ERROR: break; // no progress without more input
        case Z_MEM_ERROR: throw std::bad_alloc();
        default: aError = "the file is damaged (" + ZlibWords(FStream, code) + ")"; return -1;
        }
        return made;
    }

    bool Complete() const override { return FPart != TPart::gpMember; }
    const char* Format() const override { return "gzip"; }

private:
    // Where the data is: inside a member, right after one, or in the zero bytes after the last.
    enum class TPart : std::uint8_t { gpMember, gpBetween, gpPadding };

    static constexpr const char* kNotPadding =
        "the file is damaged (bytes after its gzip data are neither gzip data nor zero padding)";

    // After a member: another one (its magic number), or zeros to the end as gzip lets them be.
    // Other bytes, which gzip passes over with a warning, may be a member whose start was damaged:
    // refused, so that no part of the data is lost unsaid.
    bool NextPart(std::string_view aIn, std::string& aError)
    {
        const auto byte = [aIn](std::size_t aAt) { return static_cast<unsigned char>(aIn[aAt]); };
        if (byte(0) == 0) {
            FPart = TPart::gpPadding;
            return true;
        }
        if (byte(0) != 0x1f || (aIn.size() > 1 && byte(1) != 0x8b)) {
            aError = kNotPadding;
            return false;
        }
        if (inflateReset(&FStream) != Z_OK)
            throw std::bad_alloc();
        FPart = TPart::gpMember;
        return true;
    }

    z_stream FStream{};
    TPart FPart = TPart::gpMember;
};

class TGzipEncoder final : public TEncoder {
public:
    TGzipEncoder()
    {
        if (deflateInit2(&FStream, kGzipLevel, Z_DEFLATED, kGzipWindow, kGzipMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~TGzipEncoder() override { deflateEnd(&FStream); }
    TGzipEncoder(const TGzipEncoder&) = delete;
    TGzipEncoder& operator=(const TGzipEncoder&) = delete;

    bool Encode(std::string_view aIn, bool aFinish, std::string& aOut, std::string& aError) override
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib does not write through next_in
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aIn.data()));
        std::size_t left = aIn.size();
        for (;;) {
            if (FStream.avail_in == 0) {
                FStream.avail_in = Fit(left);
                left -= FStream.avail_in;
            }
            const std::size_t had = aOut.size();
            aOut.resize(had + kOutPiece);
            FStream.next_out = reinterpret_cast<Bytef*>(aOut.data() + had);
            FStream.avail_out = static_cast<uInt>(kOutPiece);
            const int code = deflate(&FStream, aFinish && left == 0 ? Z_FINISH : Z_NO_FLUSH);
            aOut.resize(had + kOutPiece - FStream.avail_out);
            if (code == Z_STREAM_END)
                return true;
            if (code != Z_OK && code != Z_BUF_ERROR) {
                aError = ZlibWords(FStream, code);
                return false;
            }
            // Without aFinish, done once all is taken in and the output had room to spare.
            if (!aFinish && left == 0 && FStream.avail_in == 0 && FStream.avail_out != 0)
                return true;
        }
    }

private:
    z_stream FStream{};
};

} // namespace

std::unique_ptr<TDecoder> MakeGzipDecoder() { return std::make_unique<TGzipDecoder>(); }

std::unique_ptr<TEncoder> MakeGzipEncoder() { return std::make_unique<TGzipEncoder>(); }
