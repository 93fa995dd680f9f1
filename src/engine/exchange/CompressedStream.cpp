// SPDX-License-Identifier: GPL-3.0-or-later
// The kind of a compressed file, told by its first bytes, and its bytes unpacked on demand.
#include "engine/exchange/CompressedStream.h"

#include <cstring>

namespace {

constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kZstdMagic[] = {0x28, 0xb5, 0x2f, 0xfd};
// A skippable frame (0x184D2A50 to 0x184D2A5F, little-endian) holds no data of its own; it may
// come first, as "pzstd" writes one there.
constexpr unsigned char kZstdSkippable[] = {0x2a, 0x4d, 0x18};
static_assert(sizeof kZstdMagic <= kMagicBytes && sizeof kGzipMagic <= kMagicBytes &&
              1 + sizeof kZstdSkippable <= kMagicBytes);

template <std::size_t N>
bool BeginsWith(std::string_view aBytes, const unsigned char (&aMagic)[N])
{
    return aBytes.size() >= N && std::memcmp(aBytes.data(), aMagic, N) == 0;
}

constexpr std::size_t kRawPiece = 64 * 1024;

} // namespace

std::unique_ptr<TDecoder> DecoderFor(std::string_view aFirstBytes)
{
    if (BeginsWith(aFirstBytes, kGzipMagic))
        return MakeGzipDecoder();
    if (BeginsWith(aFirstBytes, kZstdMagic))
        return MakeZstdDecoder();
    if (!aFirstBytes.empty() && (static_cast<unsigned char>(aFirstBytes[0]) & 0xf0) == 0x50 &&
        BeginsWith(aFirstBytes.substr(1), kZstdSkippable))
        return MakeZstdDecoder();
    return nullptr;
}

TDecompressedReader::TDecompressedReader(TReadBytes aRaw, std::unique_ptr<TDecoder> aDecoder)
    : FRaw(std::move(aRaw)),
      FDecoder(std::move(aDecoder)),
      FBuffer(kRawPiece)
{}

std::ptrdiff_t TDecompressedReader::Read(char* aBuffer, std::size_t aSize, std::string& aError)
{
    if (!FFailure.empty())
        return Failed(FFailure, aError);
    for (;;) {
        const std::size_t before = FIn.size();
        std::string why;
        const std::ptrdiff_t made = FDecoder->Decode(FIn, aBuffer, aSize, why);
        if (made != 0)
            return made > 0 ? made : Failed(why, aError);
        if (!FIn.empty()) {
            // A decoder that neither takes nor gives would keep this loop, and the reading, going.
            if (FIn.size() == before)
                return Failed(std::string("the file is damaged (its ") + FDecoder->Format() + " data cannot be read)",
                              aError);
            continue;
        }
        if (FRawEnded) {
            if (FDecoder->Complete())
                return 0;
            return Failed(std::string("the file is damaged (its ") + FDecoder->Format() + " data is cut short)",
                          aError);
        }
        const std::ptrdiff_t got = FRaw(FBuffer.data(), FBuffer.size(), aError);
        if (got < 0)
            return -1;
        FRawEnded = got == 0;
        FIn = std::string_view(FBuffer.data(), static_cast<std::size_t>(got));
    }
}

std::ptrdiff_t TDecompressedReader::Failed(const std::string& aWhy, std::string& aError)
{
    FFailure = aWhy;
    aError = aWhy;
    return -1;
}
