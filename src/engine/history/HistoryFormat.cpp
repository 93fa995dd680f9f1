// SPDX-License-Identifier: GPL-3.0-or-later
// The history file format: see HistoryFormat.h.
#include "engine/history/HistoryFormat.h"

#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace historyformat {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutFixed(std::string& aOut, std::uint64_t aValue, int aBytes)
{
    for (int i = 0; i < aBytes; ++i)
        aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

std::uint64_t GetFixed(std::string_view aIn, std::size_t aPos, int aBytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < aBytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(aIn[aPos + i])) << (8 * i);
    return value;
}

void PutVarint(std::string& aOut, std::uint64_t aValue)
{
    while (aValue >= 0x80) {
        aOut += static_cast<char>((aValue & 0x7F) | 0x80);
        aValue >>= 7;
    }
    aOut += static_cast<char>(aValue);
}

std::uint64_t ZigZag(std::int64_t aValue)
{
    return (static_cast<std::uint64_t>(aValue) << 1) ^ static_cast<std::uint64_t>(aValue >> 63);
}

std::int64_t UnZigZag(std::uint64_t aValue)
{
    return static_cast<std::int64_t>(aValue >> 1) ^ -static_cast<std::int64_t>(aValue & 1);
}

void PutBytes(std::string& aOut, std::string_view aBytes)
{
    PutVarint(aOut, aBytes.size());
    aOut += aBytes;
}

// Reads what the writer put, never past the end; the first failure sticks.
class TReader {
public:
    explicit TReader(std::string_view aIn) : FIn(aIn) {}
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FPos == FIn.size(); }
    std::size_t Left() const { return FIn.size() - FPos; }

    std::uint64_t Varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; FOk; shift += 7) {
            if (FPos >= FIn.size() || shift > 63)
                return Fail();
            const auto byte = static_cast<unsigned char>(FIn[FPos++]);
            if (shift == 63 && byte > 1)
                return Fail(); // more than 64 bits
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return 0;
    }
    std::int64_t Signed() { return UnZigZag(Varint()); }
    // A count or length, no more than what is left could hold at aMinBytes each.
    std::size_t Count(std::size_t aMinBytes)
    {
        const std::uint64_t value = Varint();
        if (!FOk || value > Left() / aMinBytes)
            return static_cast<std::size_t>(Fail());
        return static_cast<std::size_t>(value);
    }
    // aLength bytes (no more than Left()).
    std::string_view Raw(std::size_t aLength)
    {
        if (!FOk || aLength > Left()) {
            Fail();
            return {};
        }
        const std::string_view bytes = FIn.substr(FPos, aLength);
        FPos += aLength;
        return bytes;
    }
    // A length, then that many bytes.
    std::string_view Bytes() { return Raw(Count(1)); }

private:
    std::uint64_t Fail()
    {
        FOk = false;
        return 0;
    }
    std::string_view FIn;
    std::size_t FPos = 0;
    bool FOk = true;
};

std::string EncodeInfo(const TSavedScanInfo& aInfo, const std::vector<std::string>& aKeysAbove)
{
    std::string out;
    PutVarint(out, ZigZag(aInfo.Time));
    PutVarint(out, ZigZag(aInfo.SizeLimit));
    PutVarint(out, aInfo.Files);
    PutVarint(out, aInfo.Counted);
    PutVarint(out, aInfo.Folders);
    PutVarint(out, ZigZag(aInfo.Bytes));
    PutVarint(out, aInfo.Unreadable);
    PutVarint(out, aInfo.Total ? ZigZag(*aInfo.Total) + 1 : 0);
    PutVarint(out, aInfo.FolderCount);
    PutBytes(out, aInfo.Path);
    // The keys above are the scanned folder's ancestors: as a rule the start of its key, kept as
    // a length alone (a deep folder would otherwise repeat its path once per level).
    PutVarint(out, aKeysAbove.size());
    for (const std::string& key : aKeysAbove) {
        if (aInfo.Path.starts_with(key)) {
            PutVarint(out, key.size() << 1);
        } else {
            PutVarint(out, (key.size() << 1) | 1);
            out += key;
        }
    }
    // Written only when there are rules: a scan without them is the same file as before rules.
    if (aInfo.Rules != 0)
        PutVarint(out, aInfo.Rules);
    return out;
}

// The byte bound of the keys above in a file of aFileSize bytes (saturated).
std::uint64_t MaxKeysAboveBytes(std::uint64_t aFileSize)
{
    return aFileSize > std::numeric_limits<std::uint64_t>::max() / kKeyBytesPerFileByte
        ? std::numeric_limits<std::uint64_t>::max()
        : aFileSize * kKeyBytesPerFileByte;
}

// The info of a file of aFileSize bytes; the keys above go to aKeysAbove, or are only checked when
// it is nullptr (a list needs no more). False with the reason in aError.
bool DecodeInfoBody(std::string_view aInfo, std::uint64_t aFileSize, TSavedScanInfo& aOut,
                    std::vector<std::string>* aKeysAbove, std::string& aError)
{
    const auto damaged = [&aError](const char* aWhat) {
        aError = std::string("damaged scan history file (") + aWhat + ")";
        return false;
    };
    TReader in(aInfo);
    aOut.Time = in.Signed();
    aOut.SizeLimit = in.Signed();
    aOut.Files = in.Varint();
    aOut.Counted = in.Varint();
    aOut.Folders = in.Varint();
    aOut.Bytes = in.Signed();
    aOut.Unreadable = in.Varint();
    const std::uint64_t total = in.Varint();
    aOut.Total = total == 0 ? std::nullopt : std::optional<std::int64_t>(UnZigZag(total - 1));
    aOut.FolderCount = in.Varint();
    aOut.Path = std::string(in.Bytes());
    const std::size_t above = in.Count(1);
    if (aKeysAbove)
        aKeysAbove->clear();
    if (!in.Ok())
        return damaged("header");
    if (aKeysAbove)
        aKeysAbove->reserve(above);
    // A key that is the start of the path is a length alone in the file: the sum of the lengths,
    // not the count, is what a file could make huge.
    const std::uint64_t maxKeyBytes = MaxKeysAboveBytes(aFileSize);
    std::uint64_t keyBytes = 0;
    for (std::size_t i = 0; i < above && in.Ok(); ++i) {
        const std::uint64_t tag = in.Varint();
        const std::uint64_t length = tag >> 1;
        const bool ofPath = (tag & 1) == 0;
        if (length == 0 || length > (ofPath ? aOut.Path.size() : in.Left()))
            return damaged("header");
        if (length > maxKeyBytes - keyBytes)
            return damaged("the keys above its folder are too long");
        keyBytes += length;
        const std::string_view key = ofPath ? std::string_view(aOut.Path).substr(0, static_cast<std::size_t>(length))
                                            : in.Raw(static_cast<std::size_t>(length));
        if (aKeysAbove)
            aKeysAbove->emplace_back(key);
    }
    aOut.Rules = in.Ok() && !in.AtEnd() ? in.Varint() : 0;
    if (!in.Ok() || !in.AtEnd() || aOut.Path.empty() || (aOut.Total && *aOut.Total < 0) || aOut.Bytes < 0)
        return damaged("header");
    return true;
}

// The tree's entries: their count, then per entry the distance back to its parent (0 for the
// start) shifted left by one with the own-files flag below, its name and its total.
std::string EncodeBody(const TFolderTree& aFolders)
{
    std::string out;
    const std::size_t count = aFolders.EntryCount();
    out.reserve(count * 16 + 16);
    PutVarint(out, count);
    for (std::size_t i = 0; i < count; ++i) {
        const TFolderTree::TEntryView entry = aFolders.Entry(i);
        const std::uint64_t back = entry.Parent == TFolderTree::kNoParent ? 0 : i - entry.Parent;
        PutVarint(out, (back << 1) | (entry.OwnFiles ? 1 : 0));
        PutBytes(out, entry.Name);
        PutVarint(out, static_cast<std::uint64_t>(entry.Total));
    }
    return out;
}

std::optional<TFolderTree> DecodeBody(std::string_view aBody, const TSavedScanInfo& aInfo,
                                      std::vector<std::string> aKeysAbove)
{
    TReader in(aBody);
    // An entry takes at least three bytes: distance, name length, total.
    const std::size_t count = in.Count(3);
    if (!in.Ok())
        return std::nullopt;
    std::vector<TFolderTree::TEntryRecord> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count && in.Ok(); ++i) {
        TFolderTree::TEntryRecord& entry = entries.emplace_back();
        const std::uint64_t link = in.Varint();
        const std::uint64_t back = link >> 1;
        entry.OwnFiles = (link & 1) != 0;
        if (back > i)
            return std::nullopt;
        entry.Parent = back == 0 ? TFolderTree::kNoParent : static_cast<std::uint32_t>(i - back);
        entry.Name = std::string(in.Bytes());
        const std::uint64_t total = in.Varint();
        if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        entry.Total = static_cast<std::int64_t>(total);
    }
    if (!in.Ok() || !in.AtEnd())
        return std::nullopt;
    // What the info says of the tree must hold for it.
    const bool counted = count > 0;
    if (aInfo.Total.has_value() != counted || (counted && *aInfo.Total != entries[0].Total) ||
        aInfo.FolderCount != (counted ? count + aKeysAbove.size() : 0))
        return std::nullopt;
    return TFolderTree::FromEntries(counted ? aInfo.Path : std::string(), std::move(aKeysAbove), std::move(entries));
}

} // namespace

std::uint32_t Crc32(std::string_view aBytes, std::uint32_t aCrc)
{
    std::uint32_t c = ~aCrc;
    for (const char ch : aBytes)
        c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool KeysAboveFit(const std::vector<std::string>& aKeysAbove, std::uint64_t aFileSize)
{
    std::uint64_t bytes = 0;
    for (const std::string& key : aKeysAbove)
        bytes += key.size();
    return bytes <= MaxKeysAboveBytes(aFileSize);
}

std::string Encode(const TSavedScanInfo& aInfo, const TFolderTree& aFolders)
{
    const std::string info = EncodeInfo(aInfo, aFolders.KeysAbove());
    const std::string body = EncodeBody(aFolders);
    std::string out;
    out.reserve(kFixedHeaderSize + info.size() + body.size());
    out += kMagic;
    PutFixed(out, kVersion, 4);
    PutFixed(out, info.size(), 4);
    PutFixed(out, body.size(), 8);
    PutFixed(out, Crc32(body), 4);
    PutFixed(out, Crc32(info, Crc32(out)), 4);
    out += info;
    out += body;
    return out;
}

std::optional<std::uint64_t> HeaderSize(std::string_view aFixedHeader, std::string& aError)
{
    if (aFixedHeader.size() < kFixedHeaderSize) {
        const bool begun =
            kMagic.starts_with(aFixedHeader.substr(0, kMagic.size())) || aFixedHeader.starts_with(kMagic);
        aError = begun ? "damaged scan history file (cut short)" : "not a scan history file";
        return std::nullopt;
    }
    if (!aFixedHeader.starts_with(kMagic)) {
        aError = "not a scan history file";
        return std::nullopt;
    }
    if (const std::uint64_t version = GetFixed(aFixedHeader, 8, 4); version != kVersion) {
        aError = "scan history file of another version (" + std::to_string(version) + ")";
        return std::nullopt;
    }
    const std::uint64_t info = GetFixed(aFixedHeader, 12, 4);
    if (info > kMaxInfoSize) {
        aError = "damaged scan history file (header length)";
        return std::nullopt;
    }
    return kFixedHeaderSize + info;
}

namespace {

// The info of a file and the keys above its folder (nullptr: only checked); see DecodeInfo.
bool DecodeHeader(std::string_view aHeader, std::uint64_t aFileSize, TSavedScanInfo& aInfo,
                  std::vector<std::string>* aKeysAbove, std::string& aError)
{
    const std::optional<std::uint64_t> size = HeaderSize(aHeader, aError);
    if (!size)
        return false;
    if (aHeader.size() < *size) {
        aError = "damaged scan history file (cut short)";
        return false;
    }
    const std::uint64_t body = GetFixed(aHeader, 16, 8);
    if (body > aFileSize || aFileSize - body != *size) {
        aError = "damaged scan history file (its length is not the one recorded)";
        return false;
    }
    const std::string_view info = aHeader.substr(kFixedHeaderSize, static_cast<std::size_t>(*size) - kFixedHeaderSize);
    if (Crc32(info, Crc32(aHeader.substr(0, 28))) != GetFixed(aHeader, 28, 4)) {
        aError = "damaged scan history file (header checksum)";
        return false;
    }
    TSavedScanInfo decoded;
    if (!DecodeInfoBody(info, aFileSize, decoded, aKeysAbove, aError))
        return false;
    decoded.FileName = std::move(aInfo.FileName);
    decoded.FileSize = aFileSize;
    aInfo = std::move(decoded);
    return true;
}

} // namespace

bool DecodeInfo(std::string_view aHeader, std::uint64_t aFileSize, TSavedScanInfo& aInfo, std::string& aError)
{
    return DecodeHeader(aHeader, aFileSize, aInfo, nullptr, aError);
}

bool Decode(std::string_view aFile, TSavedScan& aScan, std::string& aError)
{
    TSavedScanInfo info;
    info.FileName = aScan.Info.FileName;
    std::vector<std::string> above;
    if (!DecodeHeader(aFile, aFile.size(), info, &above, aError))
        return false;
    const std::string_view body = aFile.substr(aFile.size() - static_cast<std::size_t>(GetFixed(aFile, 16, 8)));
    if (Crc32(body) != GetFixed(aFile, 24, 4)) {
        aError = "damaged scan history file (checksum)";
        return false;
    }
    std::optional<TFolderTree> tree = DecodeBody(body, info, std::move(above));
    if (!tree) {
        aError = "damaged scan history file (folders)";
        return false;
    }
    aScan.Info = std::move(info);
    aScan.Folders = std::move(*tree);
    return true;
}

} // namespace historyformat
