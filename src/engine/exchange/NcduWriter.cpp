// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/exchange/NcduWriter.h"

#include <cerrno>
#include <charconv>

namespace {

// FlushIfFull hands FBuffer to the stream once it holds 1 << 20 bytes (1 MiB) or more, so the file
// gets a few large writes instead of many small ones.
constexpr std::size_t kFlushAt = 1 << 20;

// Decimal, with no padding; 24 chars hold the 20 digits of the largest uint64.
void AppendNumber(std::string& aOut, std::uint64_t aValue)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, aValue);
    aOut.append(digits, result.ptr);
}

void AppendNumber(std::string& aOut, std::int64_t aValue)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, aValue);
    aOut.append(digits, result.ptr);
}

} // namespace

void AppendNcduString(std::string& aOut, std::string_view aName)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : aName) {
        // Taken as unsigned, so bytes above 0x7f reach the verbatim branch instead of testing
        // below 0x20 as negative chars.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
        case '"': aOut += "\\\""; break;
        case '\\': aOut += "\\\\"; break;
        case '\b': aOut += "\\b"; break;
        case '\f': aOut += "\\f"; break;
        case '\n': aOut += "\\n"; break;
        case '\r': aOut += "\\r"; break;
        case '\t': aOut += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                aOut += "\\u00";
                aOut += kHex[byte >> 4];
                aOut += kHex[byte & 0xf];
            } else {
                aOut += ch;
            }
        }
    }
}

void TNcduWriter::Begin(std::string_view aProgName, std::string_view aProgVersion, std::int64_t aTimestamp,
                        std::string_view aHost, const TScanRules* aRules)
{
    // The outer array opened here is closed only by Finish.
    FBuffer += "[1,2,{\"progname\":\"";
    AppendNcduString(FBuffer, aProgName);
    FBuffer += "\",\"progver\":\"";
    AppendNcduString(FBuffer, aProgVersion);
    if (!aHost.empty()) {
        FBuffer += "\",\"hostname\":\"";
        AppendNcduString(FBuffer, aHost);
    }
    FBuffer += "\",\"timestamp\":";
    AppendNumber(FBuffer, aTimestamp);
    // A rule set with no enabled rule still writes the key, as an empty list [].
    if (aRules) {
        FBuffer += ",\"";
        FBuffer += kNcduRulesKey;
        FBuffer += "\":[";
        bool first = true;
        for (const TScanRule& rule : aRules->Rules()) {
            if (!rule.On)
                continue;
            FBuffer += first ? "\"" : ",\"";
            first = false;
            // Wrapping the rule in a one-rule set renders it alone, and the first line of that set
            // is kept.
            AppendNcduString(FBuffer, TScanRules({rule}).ToLines().front());
            FBuffer += '"';
        }
        FBuffer += ']';
    }
    FBuffer += "}";
    FFirst = false; // the start folder follows the header after a comma
}

// Puts ",\n" before every item but the first of a folder. Begin, OpenFolder and CloseFolder set
// FFirst to false, so whatever follows them gets a comma.
void TNcduWriter::Separate()
{
    if (!FFirst)
        FBuffer += ",\n";
    FFirst = false;
}

void TNcduWriter::AppendItem(const TNcduItem& aItem)
{
    FBuffer += "{\"name\":\"";
    AppendNcduString(FBuffer, aItem.Name);
    FBuffer += '"';
    if (aItem.ASize != 0) {
        FBuffer += ",\"asize\":";
        AppendNumber(FBuffer, aItem.ASize);
    }
    if (aItem.DSize != 0) {
        FBuffer += ",\"dsize\":";
        AppendNumber(FBuffer, aItem.DSize);
    }
    if (aItem.Dev) {
        FBuffer += ",\"dev\":";
        AppendNumber(FBuffer, *aItem.Dev);
    }
    // Ino and NLink are written only with the hard-link mark; without it they are ignored.
    if (aItem.HardLink) {
        FBuffer += ",\"ino\":";
        AppendNumber(FBuffer, aItem.Ino);
        FBuffer += ",\"hlnkc\":true,\"nlink\":";
        AppendNumber(FBuffer, aItem.NLink);
    }
    if (aItem.MTime) {
        FBuffer += ",\"mtime\":";
        AppendNumber(FBuffer, *aItem.MTime);
    }
    if (aItem.ReadError)
        FBuffer += ",\"read_error\":true";
    if (!aItem.Excluded.empty()) {
        FBuffer += ",\"excluded\":\"";
        AppendNcduString(FBuffer, aItem.Excluded);
        FBuffer += '"';
    }
    if (aItem.NotRegular)
        FBuffer += ",\"notreg\":true";
    FBuffer += '}';
}

// A folder is an array: its own object comes first, then its entries, e.g.
// [{"name":"d"},\n{"name":"f"}].
void TNcduWriter::OpenFolder(const TNcduItem& aFolder)
{
    Separate();
    FBuffer += '[';
    AppendItem(aFolder);
    FFirst = false; // its entries follow after commas
    FlushIfFull();
}

void TNcduWriter::CloseFolder()
{
    FBuffer += ']';
    FFirst = false;
}

void TNcduWriter::File(const TNcduItem& aItem)
{
    Separate();
    AppendItem(aItem);
    FlushIfFull();
}

void TNcduWriter::FlushIfFull()
{
    if (FBuffer.size() < kFlushAt)
        return;
    // errno is cleared so WriteFailed can tell a failure that set it from one that did not, which
    // is then recorded as EIO.
    errno = 0;
    if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FOut) != FBuffer.size())
        WriteFailed();
    // The buffer is emptied even after a failure, so it stays bounded. Later writes are still
    // tried, but Error keeps the first cause.
    FBuffer.clear();
}

void TNcduWriter::WriteFailed()
{
    if (!FFailed)
        FError = errno != 0 ? errno : EIO;
    FFailed = true;
}

bool TNcduWriter::Finish()
{
    // Closes the outer array. Begin must have run, and every OpenFolder must be matched by a
    // CloseFolder.
    FBuffer += "]\n";
    errno = 0;
    if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FOut) != FBuffer.size())
        WriteFailed();
    FBuffer.clear();
    errno = 0;
    // fflush pushes stdio's own buffer; ferror also reports an error that an earlier write left on
    // the stream.
    if (std::fflush(FOut) != 0 || std::ferror(FOut))
        WriteFailed();
    return !FFailed;
}
