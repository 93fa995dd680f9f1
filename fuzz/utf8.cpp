// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 helpers on any bytes: reading character by character stays inside the text and gives back
// what it read, the valid text is a fixed point, UTF-16LE has the length the characters call for,
// and cutting by characters agrees with counting them.
#include "platform/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool aCondition)
{
    if (!aCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string_view text(reinterpret_cast<const char*>(aData), aSize);

    std::string rebuilt; // the valid characters re-encoded, U+FFFD for each invalid part
    std::size_t units = 0;
    bool allValid = true;
    for (std::size_t i = 0; i < text.size();) {
        const TUtf8Char ch = DecodeUtf8(text, i);
        Check(ch.Length >= 1 && ch.Length <= 4 && ch.Length <= text.size() - i);
        if (ch.Valid) {
            std::string encoded;
            AppendUtf8(encoded, ch.CodePoint);
            Check(text.substr(i, ch.Length) == encoded);
            Check(ch.CodePoint <= 0x10FFFF && (ch.CodePoint < 0xD800 || ch.CodePoint > 0xDFFF));
            rebuilt += encoded;
            units += ch.CodePoint >= 0x10000 ? 2 : 1;
        } else {
            Check(ch.Length <= 3 && ch.CodePoint == kUtf8Replacement);
            AppendUtf8(rebuilt, kUtf8Replacement);
            units += ch.Length; // one U+FFFD per invalid byte in UTF-16
            allValid = false;
        }
        i += ch.Length;
    }

    const std::string valid = ToValidUtf8(text);
    Check(valid == rebuilt);
    Check(ToValidUtf8(valid) == valid);
    Check(!allValid || valid == text);

    std::string utf16;
    AppendUtf16Le(utf16, text);
    Check(utf16.size() == 2 * units);

    const std::size_t count = CountUtf8Chars(text);
    Check(count <= text.size());
    Check(Utf8PrefixLength(text, count) == text.size());
    for (std::size_t keep = 0; keep < count && keep < 64; ++keep) {
        const std::size_t cut = Utf8PrefixLength(text, keep);
        Check(cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80);
        Check(CountUtf8Chars(text.substr(0, cut)) == keep);
    }
    return 0;
}
