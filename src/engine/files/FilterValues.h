// SPDX-License-Identifier: GPL-3.0-or-later
// The values of the file filters as a user writes them: sizes ("1500", "64k", "1.5G", "2MiB"),
// numbers of days ("30", "0.5") and lists of extensions ("jpg,.PNG").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A number of bytes: a whole or decimal number (up to six digits after the point) and an optional
// unit, any letter case: none or B for bytes; K, KB or KiB; M, MB or MiB; G, GB or GiB; T, TB or
// TiB, all powers of 1024 (as the program shows sizes). A part of a byte is dropped ("1.5" is 1):
// for a file of whole bytes, "bigger than 1.5 bytes" is "bigger than 1". Nothing, with the reason
// in aError, for any other text or a size beyond 2^63 - 1 bytes.
std::optional<std::int64_t> ParseSize(std::string_view aText, std::string& aError);

// A number of days, whole or decimal (up to nine digits after the point; below a billion days),
// as seconds: Seconds is the whole seconds, and Fraction says whether the exact value lies a part
// of a second above them.
struct TDayLimit {
    std::int64_t Seconds = 0;
    bool Fraction = false;
};
std::optional<TDayLimit> ParseDays(std::string_view aText, std::string& aError);

// Extensions separated by commas, each with or without a leading dot, in any letter case; blanks
// around each are dropped. In lower case (ASCII letters), in the order given, each once. Nothing,
// with the reason in aError, for an empty item or one with a dot or a '/' inside, which no
// extension has.
std::optional<std::vector<std::string>> ParseExtensions(std::string_view aText, std::string& aError);
