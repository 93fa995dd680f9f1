// SPDX-License-Identifier: GPL-3.0-or-later
// An iterative parser (no recursion, so nesting costs heap, bounded by TImportLimits::MaxDepth,
// never stack). Folders are kept in the order they open; a folder that closes with nothing
// counted is dropped at once together with what follows it (its sub-folders, all uncounted), so
// only counted folders and the open ones stay in memory.
#include "exchange/NcduReader.h"

#include "platform/MathUtil.h"
#include "platform/PathUtil.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Size of the parser's buffer and of each request it makes to the read callback.
constexpr std::size_t kChunk = 64 * 1024;

// The order of a scan's largest files: biggest first, equal sizes by their paths' bytes.
bool RanksBefore(const TLargeFile& aA, const TLargeFile& aB)
{
    // Sizes 10 and 7: 10 ranks first. Two files of size 7: "a/x" ranks before "b/x" by byte
    // comparison.
    return aA.Size != aB.Size ? aA.Size > aB.Size : aA.Path < aB.Path;
}

// The biggest files seen so far, as a heap whose top is the one that ranks last.
class TLargestFiles {
public:
    // aKeep 0 keeps no files: MayTake then always returns false.
    explicit TLargestFiles(std::size_t aKeep) : FKeep(aKeep) {}
    // Whether a file of aSize may get in (its path is built only then).
    bool MayTake(std::int64_t aSize) const
    {
        // A cheap size-only test, so the caller builds a path only for candidates. Equal size
        // passes because the path decides in Take. front() is the heap top, the file that ranks
        // last.
        return FKeep > 0 && (FFiles.size() < FKeep || aSize >= FFiles.front().Size);
    }
    void Take(TLargeFile aFile)
    {
        // When full, the new file enters only if it ranks before the current last one, which is
        // popped first. Example: keep 2 holding sizes 10 and 7 "b"; a new 7 "a" ranks before 7 "b"
        // and replaces it.
        if (FFiles.size() == FKeep) {
            if (!RanksBefore(aFile, FFiles.front()))
                return;
            std::pop_heap(FFiles.begin(), FFiles.end(), RanksBefore);
            FFiles.pop_back();
        }
        FFiles.push_back(std::move(aFile));
        std::push_heap(FFiles.begin(), FFiles.end(), RanksBefore);
    }
    // sort_heap with RanksBefore leaves the best-ranked file first. The object is consumed and
    // should be called once.
    std::vector<TLargeFile> Sorted() &&
    {
        std::sort_heap(FFiles.begin(), FFiles.end(), RanksBefore);
        return std::move(FFiles);
    }

private:
    std::size_t FKeep;
    std::vector<TLargeFile> FFiles;
};

// One file or folder object.
struct TItem {
    std::string Name;
    // Tells a missing "name" from an empty one; ReadObject rejects only the missing case.
    bool HasName = false;
    // From "asize"; 0 when the key is absent.
    std::int64_t ASize = 0;
    bool NotRegular = false;
    // Set by the mere presence of "excluded", whatever its value.
    bool Excluded = false;
    bool ReadError = false;
};

class TParser {
public:
    // FRead is kept by reference, so the callable must outlive the parser; ReadNcduExport uses the
    // parser only within its own call.
    TParser(const TReadBytes& aRead, const TImportLimits& aLimits) : FRead(aRead), FLimits(aLimits) {}

    std::optional<TImportedScan> Parse(std::int64_t aFileSizeLimit, std::string& aError);

private:
    // The next byte, -1 at the end (or after a read error, which is then kept in FError).
    int Get()
    {
        if (FPos == FEnd && !Fill())
            return -1;
        const auto byte = static_cast<unsigned char>(FBuffer[FPos++]);
        ++FOffset;
        if (byte == '\n') {
            ++FLine;
            FColumn = 1;
        } else {
            ++FColumn;
        }
        return byte;
    }
    // Like Get but leaves the byte in place and moves no position.
    int Peek()
    {
        if (FPos == FEnd && !Fill())
            return -1;
        return static_cast<unsigned char>(FBuffer[FPos]);
    }
    // The stop flag is checked before each chunk, so a stop takes effect at the next refill. A
    // read failure is sticky; a plain end (0) is not, so a later call asks the source again.
    bool Fill()
    {
        if (FReadFailed)
            return false;
        std::string error;
        if (FLimits.Stop && FLimits.Stop->load(std::memory_order_relaxed)) {
            FReadFailed = true;
            FReadError = "stopped";
            return false;
        }
        const std::ptrdiff_t got = FRead(FBuffer.data(), FBuffer.size(), error);
        if (got <= 0) {
            if (got < 0) {
                FReadFailed = true;
                FReadError = error.empty() ? "read error" : error;
            }
            return false;
        }
        FPos = 0;
        FEnd = static_cast<std::size_t>(got);
        return true;
    }
    // The next byte that is not white space.
    int Next()
    {
        for (;;) {
            const int byte = Get();
            if (byte != ' ' && byte != '\n' && byte != '\r' && byte != '\t')
                return byte;
        }
    }
    // Consumes white space but leaves the next other byte unread.
    int PeekNext()
    {
        for (;;) {
            const int byte = Peek();
            if (byte != ' ' && byte != '\n' && byte != '\r' && byte != '\t')
                return byte;
            Get();
        }
    }
    // Keeps only the first error, with the position where it arose. When a read failed, its text
    // replaces aWhat, because the -1 byte came from it. Always false, so callers can return it
    // directly.
    bool Fail(const std::string& aWhat)
    {
        if (FError.empty()) {
            const std::string what = FReadFailed ? FReadError : aWhat;
            FError = "line " + std::to_string(FLine) + ", column " + std::to_string(FColumn) + " (byte " +
                std::to_string(FOffset) + "): " + what;
        }
        return false;
    }
    bool Expect(char aByte, const char* aWhat)
    {
        const int byte = Next();
        if (byte == aByte)
            return true;
        return Fail(byte < 0 ? std::string("the file ends early, ") + aWhat + " expected"
                             : std::string(aWhat) + " expected");
    }
    bool ReadString(std::string& aOut);
    bool ReadHex(unsigned& aValue);
    bool ReadWholeNumber(std::int64_t& aValue);
    bool SkipValue(std::size_t aDepth);
    bool ReadObject(TItem& aItem, std::size_t aDepth);
    bool ReadHeader();

    const TReadBytes& FRead;
    // A copy of the limits, so the caller's object need not outlive the parser.
    TImportLimits FLimits;
    // The buffer lives inside the parser object (64 KiB), which is why ReadNcduExport allocates
    // the parser on the heap.
    std::array<char, kChunk> FBuffer{};
    // Unread bytes are FBuffer[FPos, FEnd).
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    std::uint64_t FOffset = 0;
    std::uint64_t FLine = 1;
    std::uint64_t FColumn = 1;
    bool FReadFailed = false;
    std::string FReadError;
    std::string FError;
    TImportedScan FResult;
};

// Exactly four hex digits in either case. Example: "00e9" gives 0xE9 (233).
bool TParser::ReadHex(unsigned& aValue)
{
    aValue = 0;
    for (int i = 0; i < 4; ++i) {
        const int byte = Get();
        unsigned digit = 0;
        if (byte >= '0' && byte <= '9')
            digit = static_cast<unsigned>(byte - '0');
        else if (byte >= 'a' && byte <= 'f')
            digit = static_cast<unsigned>(byte - 'a' + 10);
        else if (byte >= 'A' && byte <= 'F')
            digit = static_cast<unsigned>(byte - 'A' + 10);
        else
            return Fail("invalid \\u escape");
        aValue = aValue * 16 + digit;
    }
    return true;
}

// After the opening quote: the string's bytes, escapes decoded; other bytes, UTF-8 or not, as
// they are (file names are byte strings).
bool TParser::ReadString(std::string& aOut)
{
    // The length is checked before each byte, so a string of exactly MaxString bytes passes and
    // one more byte fails.
    aOut.clear();
    for (;;) {
        if (aOut.size() > FLimits.MaxString)
            return Fail("a string longer than " + std::to_string(FLimits.MaxString) + " bytes");
        const int byte = Get();
        if (byte < 0)
            return Fail("the file ends inside a string");
        if (byte == '"')
            return true;
        // Raw bytes below 0x20 are refused; bytes of 0x80 and above pass unchecked.
        if (byte < 0x20)
            return Fail("a control character inside a string");
        if (byte != '\\') {
            aOut += static_cast<char>(byte);
            continue;
        }
        const int escape = Get();
        switch (escape) {
        case '"': aOut += '"'; break;
        case '\\': aOut += '\\'; break;
        case '/': aOut += '/'; break;
        case 'b': aOut += '\b'; break;
        case 'f': aOut += '\f'; break;
        case 'n': aOut += '\n'; break;
        case 'r': aOut += '\r'; break;
        case 't': aOut += '\t'; break;
        case 'u': {
            unsigned unit = 0;
            if (!ReadHex(unit))
                return false;
            char32_t codePoint = unit;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return Fail("invalid \\u escape (a lone low surrogate)");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                unsigned low = 0;
                if (Get() != '\\' || Get() != 'u')
                    return Fail("invalid \\u escape (a lone high surrogate)");
                if (!ReadHex(low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return Fail("invalid \\u escape (a lone high surrogate)");
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(aOut, codePoint);
            break;
        }
        default: return Fail(escape < 0 ? "the file ends inside a string" : "invalid escape in a string");
        }
    }
}

// A JSON number that must be a whole number from 0 to the largest signed 64-bit value.
bool TParser::ReadWholeNumber(std::int64_t& aValue)
{
    // Only digits may start the number; a leading '-' gets its own message.
    int byte = Next();
    if (byte < '0' || byte > '9')
        return Fail(byte == '-' ? "a negative number where a size or count belongs" : "a number expected");
    std::uint64_t value = 0;
    for (;;) {
        const auto digit = static_cast<std::uint64_t>(byte - '0');
        // Checks before multiplying that value * 10 + digit stays at or below INT64_MAX. At value
        // 922337203685477580 the bound is 922337203685477580 for digit 7, which passes and gives
        // exactly INT64_MAX, and 922337203685477579 for digit 8, which fails.
        if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10)
            return Fail("a number too large (above 9223372036854775807)");
        value = value * 10 + digit;
        byte = Peek();
        if (byte < '0' || byte > '9')
            break;
        Get();
    }
    // A fraction or exponent is refused rather than cut off.
    if (byte == '.' || byte == 'e' || byte == 'E')
        return Fail("a fraction where a whole number belongs");
    aValue = static_cast<std::int64_t>(value);
    return true;
}

// Skips any JSON value (nested arrays and objects count towards the depth limit).
bool TParser::SkipValue(std::size_t aDepth)
{
    // A stack of closers on the heap instead of recursion, so nesting depth costs no stack.
    std::vector<char> open; // the closing brackets awaited
    const auto readKey = [this] {
        std::string key;
        return Expect('"', "a key") && ReadString(key) && Expect(':', "':'");
    };
    for (;;) {
        const int byte = Next();
        if (byte == '[' || byte == '{') {
            // Depth counts the caller's level plus the open brackets. With aDepth 1 and MaxDepth
            // 3, two nested brackets pass and the third fails.
            if (aDepth + open.size() >= FLimits.MaxDepth)
                return Fail("nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels");
            const char close = byte == '[' ? ']' : '}';
            // An empty array or object is closed at once and treated as a finished value.
            if (PeekNext() == close) {
                Get();
            } else {
                open.push_back(close);
                // An object's first key is read now, so the next pass reads its value.
                if (byte == '{' && !readKey())
                    return false;
                continue; // a value follows
            }
        } else if (byte == '"') {
            std::string text;
            if (!ReadString(text))
                return false;
        } else if (byte == '-' || (byte >= '0' && byte <= '9')) {
            // A number is skipped loosely: any run of digits, '.', 'e', 'E', '+' and '-' is taken
            // without checking its form.
            for (int next = Peek(); (next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E' ||
                 next == '+' || next == '-';
                 next = Peek())
                Get();
        } else if (byte == 't' || byte == 'f' || byte == 'n') {
            const char* rest = byte == 't' ? "rue" : byte == 'f' ? "alse" : "ull";
            for (; *rest; ++rest)
                if (Get() != *rest)
                    return Fail("invalid literal");
        } else {
            return Fail(byte < 0 ? "the file ends early, a value expected" : "a value expected");
        }
        // After a value: closing brackets, or a comma before the next value.
        for (;;) {
            // With no open brackets the skipped value was a single scalar or has closed
            // completely.
            if (open.empty())
                return true;
            const int after = Next();
            if (after == open.back()) {
                open.pop_back();
                continue;
            }
            if (after != ',')
                return Fail(after < 0 ? "the file ends early" : "',' or a closing bracket expected");
            // Inside an object a comma is followed by a key before the next value.
            if (open.back() == '}' && !readKey())
                return false;
            break;
        }
    }
}

// After the opening brace: one file or folder.
bool TParser::ReadObject(TItem& aItem, std::size_t aDepth)
{
    // Resets the item so fields of the previous entry do not carry over.
    aItem = TItem{};
    if (PeekNext() == '}') {
        Get();
        return Fail("an entry without a name");
    }
    std::string key;
    for (;;) {
        // Keys may come in any order. A repeated "name" replaces the earlier one, since ReadString
        // clears its output.
        if (!Expect('"', "a key") || !ReadString(key) || !Expect(':', "':'"))
            return false;
        if (key == "name") {
            if (!Expect('"', "a string (the name)") || !ReadString(aItem.Name))
                return false;
            aItem.HasName = true;
        } else if (key == "asize") {
            if (!ReadWholeNumber(aItem.ASize))
                return false;
        } else if (key == "notreg" || key == "read_error") {
            // Only the literals true and false are accepted; null or a number fails.
            const int byte = Next();
            bool value = byte == 't';
            const char* rest = value ? "rue" : byte == 'f' ? "alse" : nullptr;
            if (!rest)
                return Fail("true or false expected");
            for (; *rest; ++rest)
                if (Get() != *rest)
                    return Fail("true or false expected");
            (key == "notreg" ? aItem.NotRegular : aItem.ReadError) = value;
        } else if (key == "excluded") {
            if (!SkipValue(aDepth))
                return false;
            aItem.Excluded = true;
        } else if (!SkipValue(aDepth)) {
            return false;
        }
        const int byte = Next();
        if (byte == '}')
            break;
        if (byte != ',')
            return Fail(byte < 0 ? "the file ends inside an entry" : "',' or '}' expected");
    }
    if (!aItem.HasName)
        return Fail("an entry without a name");
    return true;
}

// "[1,2,{header}," : the format's major version must be 1.
bool TParser::ReadHeader()
{
    // The major version must be 1. The minor one is read only to check its form.
    std::int64_t major = 0;
    std::int64_t minor = 0;
    if (!Expect('[', "'[' (this is no JSON export of ncdu or gdu)") || !ReadWholeNumber(major))
        return false;
    if (major != 1)
        return Fail("format version " + std::to_string(major) + " is not known (1 is)");
    if (!Expect(',', "','") || !ReadWholeNumber(minor) || !Expect(',', "','") || !Expect('{', "'{' (the header)"))
        return false;
    if (PeekNext() == '}') {
        Get();
    } else {
        std::string key;
        for (;;) {
            if (!Expect('"', "a key") || !ReadString(key) || !Expect(':', "':'"))
                return false;
            // These keys are read only when their value is a string; any other value is skipped,
            // so a numeric hostname leaves Host unchanged.
            if ((key == "progname" || key == "progver" || key == "hostname") && PeekNext() == '"') {
                Get();
                if (!ReadString(key == "progname"      ? FResult.ProgName
                                    : key == "progver" ? FResult.ProgVersion
                                                       : FResult.Host))
                    return false;
            } else if (key == "timestamp" && PeekNext() >= '0' && PeekNext() <= '9') {
                // A timestamp counts only when its value starts with a digit; a negative or
                // non-numeric one is skipped.
                if (!ReadWholeNumber(FResult.Timestamp))
                    return false;
            } else if (!SkipValue(1)) {
                return false;
            }
            const int byte = Next();
            if (byte == '}')
                break;
            if (byte != ',')
                return Fail("',' or '}' expected");
        }
    }
    return Expect(',', "',' (the root folder)");
}

std::optional<TImportedScan> TParser::Parse(std::int64_t aFileSizeLimit, std::string& aError)
{
    using TRecord = TFolderTree::TEntryRecord;
    // Folders in the order they open, each with its parent's index. open holds the indexes of the
    // folders not yet closed, the root at the bottom.
    std::vector<TRecord> entries;
    std::vector<std::uint32_t> open; // the open folders' indexes in entries
    TLargestFiles largest(FLimits.LargestFiles);
    TItem item;
    const auto fail = [&]() -> std::optional<TImportedScan> {
        aError = FError;
        return std::nullopt;
    };
    // The export's root is an array whose first element is the root folder's object, like every
    // folder.
    if (!ReadHeader() || !Expect('[', "'[' (the root folder)") || !Expect('{', "'{' (the root folder)") ||
        !ReadObject(item, 1))
        return fail();
    FResult.RootPath = item.Name;
    // Trailing slashes go, except for a lone "/": "/home/" becomes "/home", and "/" stays.
    while (FResult.RootPath.size() > 1 && FResult.RootPath.back() == '/')
        FResult.RootPath.pop_back();
    if (FResult.RootPath.empty() || FResult.RootPath.find('\0') != std::string::npos)
        return Fail("the root folder's name is empty or holds a NUL"), fail();
    // Counts the folder and pushes its index before its record, which starts with total 0 and no
    // own files.
    const auto openFolder = [&](std::uint32_t aParent, std::string aName, const TItem& aFolder) {
        ++FResult.FolderCount;
        FResult.Unreadable += aFolder.ReadError ? 1 : 0;
        FResult.Excluded += aFolder.Excluded ? 1 : 0;
        open.push_back(static_cast<std::uint32_t>(entries.size()));
        entries.push_back(TRecord{aParent, std::move(aName), 0, false});
    };
    // The root record has no parent and an empty name; its name is kept in RootPath.
    openFolder(TFolderTree::kNoParent, std::string(), item);
    const auto validName = [&](const std::string& aName) {
        if (aName.empty() || aName == "." || aName == ".." || aName.find('/') != std::string::npos ||
            aName.find('\0') != std::string::npos)
            return Fail("an entry's name is empty, '.', '..' or holds '/' or a NUL");
        return true;
    };
    // Runs until the root's array closes.
    while (!open.empty()) {
        const int byte = Next();
        if (byte == ']') {
            const std::uint32_t index = open.back();
            open.pop_back();
            const std::int64_t total = entries[index].Total;
            // Everything after index in entries lies under this folder, since a sibling opens only
            // after it closes. So resize drops it and its sub-folders together. Example: entries
            // root, a, a/b; b closes with 0 and leaves 2 entries; a closes with 0 and leaves 1.
            // The root, index 0, is never dropped here.
            if (total == 0) {
                if (index > 0)
                    entries.resize(index); // it and its sub-folders hold nothing counted
            } else if (!open.empty()) {
                std::int64_t& parent = entries[open.back()].Total;
                // A closed folder's total is added into its parent's, so totals grow up the tree.
                parent = SaturatedAdd(parent, total);
            }
            continue;
        }
        if (byte != ',')
            return Fail(byte < 0 ? "the file ends early, ']' expected" : "',' or ']' expected"), fail();
        const int kind = Next();
        if (kind == '[') {
            // open.size() includes the root, so MaxDepth bounds the whole folder nesting.
            if (open.size() >= FLimits.MaxDepth)
                return Fail("folders nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels"), fail();
            // Keeps every folder index below kNoParent, which marks the root's parent.
            if (entries.size() >= TFolderTree::kNoParent - 1)
                return Fail("too many folders"), fail();
            if (!Expect('{', "'{' (a folder)") || !ReadObject(item, open.size()) || !validName(item.Name))
                return fail();
            // The new folder's parent is the innermost open folder.
            openFolder(open.back(), std::move(item.Name), item);
        } else if (kind == '{') {
            if (!ReadObject(item, open.size()) || !validName(item.Name))
                return fail();
            ++FResult.Files;
            FResult.Excluded += item.Excluded ? 1 : 0;
            // A file counts only when it is regular, not excluded and bigger than the limit. With
            // a limit of 0, a 0-byte file is skipped and a 1-byte file counts.
            if (item.NotRegular || item.Excluded || item.ASize <= aFileSizeLimit)
                continue;
            ++FResult.Counted;
            TRecord& folder = entries[open.back()];
            folder.Total = SaturatedAdd(folder.Total, item.ASize);
            folder.OwnFiles = true;
            // The path is built from RootPath and the names of the open folders below the root,
            // and only for files that may enter the list.
            if (largest.MayTake(item.ASize)) {
                std::string path = FResult.RootPath;
                for (std::size_t level = 1; level < open.size(); ++level)
                    path = ChildPath(path, entries[open[level]].Name);
                largest.Take({ChildPath(path, item.Name), item.ASize});
            }
        } else {
            return Fail(kind < 0 ? "the file ends early, an entry expected" : "'[' or '{' expected (an entry)"), fail();
        }
    }
    if (!Expect(']', "']' (the end of the export)"))
        return fail();
    // Anything but white space after the closing bracket is refused.
    if (const int byte = Next(); byte >= 0)
        return Fail("more after the end of the export"), fail();
    // Get returns -1 on a read failure as well as at the end. This check keeps such a failure from
    // passing as a clean end, and Fail("") reports the read's own message.
    if (FReadFailed)
        return Fail(""), fail();
    // When only the root remains and nothing was counted, an empty list goes to FromEntries.
    if (entries.size() == 1 && entries[0].Total == 0)
        entries.clear();
    std::optional<TFolderTree> tree = TFolderTree::FromEntries(FResult.RootPath, {}, std::move(entries));
    if (!tree) {
        aError = "the export's folders make no tree";
        return std::nullopt;
    }
    FResult.Folders = std::move(*tree);
    FResult.LargestFiles = std::move(largest).Sorted();
    return std::move(FResult);
}

} // namespace

std::optional<TImportedScan> ReadNcduExport(const TReadBytes& aRead, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits)
{
    // The parser holds its 64 KiB buffer inline, so it is allocated on the heap, not on the stack.
    auto parser = std::make_unique<TParser>(aRead, aLimits);
    return parser->Parse(aFileSizeLimit, aError);
}
