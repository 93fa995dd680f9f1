// SPDX-License-Identifier: GPL-3.0-or-later
// One saved scan as bytes and back: the file format of the scan history. A file is
//
//   magic (8 bytes) | version (u32) | info length (u32) | body length (u64) | body CRC-32 (u32) |
//   header CRC-32 (u32, of the 28 bytes before it and the info) | info | body
//
// little-endian; the info holds the scan's path, size limit, time and counts (what a list of saved
// scans shows, readable without the body) and, last and only when it has some, the fingerprint of
// its scan rules, the body every folder's name and total in the folder
// tree's own order (each after the folder it lies in), numbers as LEB128 varints. A file whose
// length, lengths or checksums disagree is rejected, so a torn or damaged file is never taken for
// a scan. The decoder bounds every count by the bytes that are left, and the keys above the
// scanned folder (a key that is the start of the folder's own key is stored as a length alone, so
// it costs a byte or two in the file and its full length in memory) by kKeyBytesPerFileByte bytes
// per byte of the file, so no input makes it allocate more than a small multiple of its own size.
#pragma once

#include "engine/scan/Scanner.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a saved scan is listed by (the file's info part).
struct TSavedScanInfo {
    std::string Path;                  // the key of the folder scanned
    std::int64_t SizeLimit = 0;        // files bigger than this counted
    std::int64_t Time = 0;             // when the scan was saved, seconds since 1970-01-01 00:00 UTC
    std::uint64_t Files = 0;           // entries that are not folders, seen
    std::uint64_t Counted = 0;         // files that counted (bigger than SizeLimit)
    std::uint64_t Folders = 0;         // folders listed
    std::int64_t Bytes = 0;            // bytes counted
    std::uint64_t Unreadable = 0;      // folders that could not be read
    std::optional<std::int64_t> Total; // the scanned folder's total; nothing when nothing counted
    std::uint64_t FolderCount = 0;     // folders with a total, those above the scanned one included
    // The fingerprint of the scan rules it was made with (TScanRules::Fingerprint); 0, as in files
    // written before scans had rules, for none.
    std::uint64_t Rules = 0;
    std::string FileName;       // the file in the history folder (the store sets it)
    std::uint64_t FileSize = 0; // its length in bytes (the store sets it)
    bool FutureDated = false;   // dated more than a day ahead of the store's clock (the store sets it)
};

// A saved scan read back: its info and its folder totals.
struct TSavedScan {
    TSavedScanInfo Info;
    TFolderTree Folders;
};

namespace historyformat {

inline constexpr std::string_view kMagic{"\x89QVHist\n", 8};
inline constexpr std::uint32_t kVersion = 1;
// Magic, version, info length, body length, body CRC, header CRC.
inline constexpr std::size_t kFixedHeaderSize = 32;
// Longer infos are taken for damage (the info holds one path and the depth of the path).
inline constexpr std::uint64_t kMaxInfoSize = 64u << 20;
// The keys above the scanned folder may take at most this many bytes in memory per byte of the
// file. A real scan stays far below it: its keys above are the folders from its drive's root down,
// so the bound is reached only by a folder some hundred levels below the root whose tree is tiny.
inline constexpr std::uint64_t kKeyBytesPerFileByte = 64;

// Whether aKeysAbove fit the bound above in a file of aFileSize bytes (a decoder refuses the file
// otherwise, so the store does not write it).
bool KeysAboveFit(const std::vector<std::string>& aKeysAbove, std::uint64_t aFileSize);

// CRC-32 (the IEEE polynomial, as zip and PNG use it) of aBytes, continued from aCrc.
std::uint32_t Crc32(std::string_view aBytes, std::uint32_t aCrc = 0);

// The file for aInfo (its FileName and FileSize are not written) and aFolders.
std::string Encode(const TSavedScanInfo& aInfo, const TFolderTree& aFolders);

// How much of the file the info needs: the fixed header tells the info's length. Nothing when
// aFixedHeader (at least kFixedHeaderSize bytes) is not the start of a history file of this version.
std::optional<std::uint64_t> HeaderSize(std::string_view aFixedHeader, std::string& aError);
// The info of a file from its first HeaderSize() bytes; aFileSize: the whole file's length, which
// must be what the header says. False with the reason in aError otherwise.
bool DecodeInfo(std::string_view aHeader, std::uint64_t aFileSize, TSavedScanInfo& aInfo, std::string& aError);
// The whole file; false with the reason in aError when it is not a sound history file.
bool Decode(std::string_view aFile, TSavedScan& aScan, std::string& aError);

} // namespace historyformat
