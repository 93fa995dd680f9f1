// SPDX-License-Identifier: GPL-3.0-or-later
// An iterative parser (no recursion, so nesting costs heap, bounded by TImportLimits::MaxDepth,
// never stack). Folders are kept in the order they open; a folder that closes with nothing
// counted is dropped at once together with what follows it (its sub-folders, all uncounted), so
// only counted folders and the open ones stay in memory. No step costs more than the bytes it
// reads: the open folder's path is known by its length alone, and the biggest files are kept as
// their folder and name, their paths built once at the end.
#include "engine/exchange/NcduReader.h"

#include "engine/exchange/KeptFolders.h"
#include "engine/exchange/NcduWriter.h"
#include "engine/exchange/SiblingNames.h"
#include "engine/scan/FormatSize.h"
#include "platform/MathUtil.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint32_t kNone = TFolderTree::kNoParent;
// Entries read between two looks at the stop flag (besides the one before every chunk of bytes).
constexpr std::uint64_t kStopEvery = 4096;
constexpr const char* kNoMemory = "not enough memory to read it";
constexpr const char* kEndsBeforeANumber = "the file ends early, a number expected";
// The times that are kept, as distances from 1970 back and forth.
constexpr auto kFirstTimeBack = static_cast<std::uint64_t>(-kFirstKnownTime);
constexpr auto kLastTime = static_cast<std::uint64_t>(kLastKnownTime);
// What a folder and an entry take in the record of every file besides their names (its columns
// and their room to grow), and a folder in the tree made at the end (a total, links, its place in
// the hash index, and the room a name of more than a few bytes takes).
constexpr std::uint64_t kIndexFolderBytes = 64;
constexpr std::uint64_t kIndexEntryBytes = 24;
constexpr std::uint64_t kTreeFolderBytes = 96;

// A folder being read (the names of its sub-folders so far are in TTreeRead::Siblings).
struct TLevel {
    std::uint32_t Entry = 0;       // its index in the kept folders
    std::size_t PathBytes = 0;     // the length of its path
    bool Counted = false;          // a counted file lies in or below it
    std::uint32_t IndexFolder = 0; // its number in the record of every file
};

// The length of the path of aName in a folder whose path has aFolderBytes: one separator between
// them, none after the root "/" (the only path of one byte).
std::size_t ChildPathBytes(std::size_t aFolderBytes, std::size_t aName)
{
    return aFolderBytes + (aFolderBytes == 1 ? 0 : 1) + aName;
}

// Whether aPath is an absolute path without empty, "." or ".." names ("/" itself is one).
bool IsCleanAbsolute(std::string_view aPath)
{
    if (aPath.empty() || aPath.front() != '/')
        return false;
    for (std::size_t at = 1; at < aPath.size();) {
        const std::size_t end = std::min(aPath.find('/', at), aPath.size());
        const std::string_view name = aPath.substr(at, end - at);
        if (name.empty() || name == "." || name == "..")
            return false;
        at = end + 1;
    }
    return aPath.size() == 1 || aPath.back() != '/';
}

// Where a path goes on from a folder that it shares with another: into a folder (its name, then
// a separator and more) or to a file (its name, then the path ends).
struct TStep {
    std::string_view Name;
    bool Folder = false;
};

// Whether a path that goes on with aA comes before one that goes on with aB in byte order. The
// two parted at that folder, so this decides: names hold no separator, and two folders in one
// folder never have the same name.
bool StepBefore(const TStep& aA, const TStep& aB)
{
    const std::size_t common = std::min(aA.Name.size(), aB.Name.size());
    if (const int order = aA.Name.substr(0, common).compare(aB.Name.substr(0, common)); order != 0)
        return order < 0;
    // One name starts the other: the byte after it, the separator after a folder's name, nothing
    // (-1, less than every byte) after a file's.
    const auto after = [common](const TStep& aStep) -> int {
        if (common < aStep.Name.size())
            return static_cast<unsigned char>(aStep.Name[common]);
        return aStep.Folder ? static_cast<unsigned char>(kPathDelim) : -1;
    };
    return after(aA) < after(aB);
}

// The biggest counted files so far, best first, in a scan's order: biggest first, equal sizes
// nearer the root first (fewer folders down), then by their paths' bytes. A file is kept as its
// folder (an entry, which stays as it holds a counted file) and its name; the paths, which may be
// long, are built once at the end for the files kept.
//
// Telling equal sizes and depths apart without paths: a new file lies in the folder open last, so
// its path and a kept file's part at an open folder (the kept file's fork), and the step each
// takes from there decides (StepBefore). A kept file's fork and step are those of its group:
// files in a folder still open form a group forked there whose step is each file's own name; when
// a folder closes, its files' group and the groups forked in it become one group forked in its
// parent whose step is that folder (union-find, so that a folder's closing costs its own groups
// once).
class TLargestFiles {
public:
    explicit TLargestFiles(std::size_t aKeep) : FKeep(aKeep) {}

    void OpenFolder() { FForks.emplace_back(); }
    // The folder opened last, entry aEntry, closes.
    void CloseFolder(std::uint32_t aEntry)
    {
        TFork& fork = FForks.back();
        const bool kept = fork.Direct != kNone || !fork.Closed.empty();
        if (kept && FForks.size() > 1) {
            const auto group = static_cast<std::uint32_t>(FGroups.size());
            FGroups.push_back({group, aEntry, static_cast<std::uint32_t>(FForks.size() - 2)});
            if (fork.Direct != kNone)
                FGroups[fork.Direct].Parent = group;
            for (const std::uint32_t closed : fork.Closed)
                FGroups[closed].Parent = group;
            FForks.pop_back();
            FForks.back().Closed.push_back(group);
            return;
        }
        FForks.pop_back();
    }
    // Whether a file of aSize may get in (the cheap test before its name is looked at).
    bool MayTake(std::int64_t aSize) const
    {
        return FKeep > 0 && (FRanked.size() < FKeep || aSize >= FFiles[FRanked.back()].Size);
    }
    // A counted file aName of aSize in the folder opened last (entry aFolder), its path aPathBytes
    // long; aFolders and aOpen: the parser's kept and open folders.
    void Take(std::int64_t aSize, std::uint32_t aFolder, std::string&& aName, std::size_t aPathBytes,
              const TKeptFolders& aFolders, const std::vector<TLevel>& aOpen)
    {
        if (FKeep == 0)
            return;
        const std::size_t depth = FForks.size() - 1;
        // Whether the new file ranks ahead of the kept file in aSlot.
        const auto ahead = [&](std::uint32_t aSlot) {
            const TFile& kept = FFiles[aSlot];
            if (kept.Size != aSize)
                return aSize > kept.Size;
            if (kept.Depth != depth)
                return depth < kept.Depth;
            const TGroup& group = FGroups[Root(kept.Group)];
            const TStep keptStep =
                group.Step == kNone ? TStep{kept.Name, false} : TStep{aFolders.Name(group.Step), true};
            const TStep newStep =
                group.Depth < depth ? TStep{aFolders.Name(aOpen[group.Depth + 1].Entry), true} : TStep{aName, false};
            return StepBefore(newStep, keptStep);
        };
        if (FRanked.size() == FKeep && !ahead(FRanked.back()))
            return;
        const auto at = static_cast<std::size_t>(
            std::partition_point(FRanked.begin(), FRanked.end(), [&](std::uint32_t aSlot) { return !ahead(aSlot); }) -
            FRanked.begin());
        std::uint32_t slot = 0;
        if (FRanked.size() == FKeep) {
            slot = FRanked.back(); // the last one makes room (the new file ranks ahead of it)
            FRanked.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(FFiles.size());
            FFiles.emplace_back();
        }
        TFork& fork = FForks.back();
        if (fork.Direct == kNone) {
            fork.Direct = static_cast<std::uint32_t>(FGroups.size());
            FGroups.push_back({fork.Direct, kNone, static_cast<std::uint32_t>(depth)});
        }
        FFiles[slot] = {aSize, aFolder, fork.Direct, depth, aPathBytes, std::move(aName)};
        FRanked.insert(FRanked.begin() + static_cast<std::ptrdiff_t>(at), slot);
    }
    // The kept files with their paths, best first, as many as aMaxBytes of paths hold; aFolders:
    // the kept folders (every folder closed), aRoot: the root's path.
    std::vector<TLargeFile> Paths(const TKeptFolders& aFolders, const std::string& aRoot, std::size_t aMaxBytes) const
    {
        std::vector<TLargeFile> files;
        std::vector<std::string_view> names;
        std::size_t bytes = 0;
        for (const std::uint32_t slot : FRanked) {
            const TFile& file = FFiles[slot];
            if (file.PathBytes > aMaxBytes - bytes)
                break;
            bytes += file.PathBytes;
            names.clear();
            names.emplace_back(file.Name);
            for (std::uint32_t folder = file.Folder; folder != 0; folder = aFolders.Parent(folder))
                names.push_back(aFolders.Name(folder));
            std::string path;
            path.reserve(file.PathBytes);
            path = aRoot;
            for (std::size_t i = names.size(); i-- > 0;) {
                if (path.back() != kPathDelim)
                    path += kPathDelim;
                path += names[i];
            }
            files.push_back({std::move(path), file.Size});
        }
        return files;
    }
    // Memory held, but for the kept files' names (at most a thousand, each a name's length).
    std::size_t Bytes() const
    {
        return FFiles.capacity() * sizeof(TFile) + FRanked.capacity() * sizeof(std::uint32_t) +
            FGroups.capacity() * sizeof(TGroup) + FForks.capacity() * sizeof(TFork);
    }

private:
    struct TFile {
        std::int64_t Size = 0;
        std::uint32_t Folder = 0;
        std::uint32_t Group = 0;
        std::size_t Depth = 0; // of its folder: 0 in the root
        std::size_t PathBytes = 0;
        std::string Name;
    };
    struct TGroup {
        std::uint32_t Parent = 0; // the group it has become part of; itself while it is whole
        std::uint32_t Step = 0;   // the folder below the fork its files lie in; kNone: in the fork
        std::uint32_t Depth = 0;  // of the fork among the open folders
    };
    // The groups forked in an open folder: its own files', and those of its closed sub-folders.
    struct TFork {
        std::uint32_t Direct = kNone;
        std::vector<std::uint32_t> Closed;
    };
    std::uint32_t Root(std::uint32_t aGroup)
    {
        std::uint32_t root = aGroup;
        while (FGroups[root].Parent != root)
            root = FGroups[root].Parent;
        while (aGroup != root) {
            const std::uint32_t next = FGroups[aGroup].Parent;
            FGroups[aGroup].Parent = root;
            aGroup = next;
        }
        return root;
    }

    std::size_t FKeep;
    std::vector<TFile> FFiles;          // at most FKeep; a file that drops out makes room for the next
    std::vector<std::uint32_t> FRanked; // indexes into FFiles, best first
    std::vector<TGroup> FGroups;
    std::vector<TFork> FForks; // one per open folder
};

// One file or folder object.
struct TItem {
    std::string Name;
    bool HasName = false;
    std::int64_t ASize = 0;
    std::int64_t DSize = 0;
    std::int64_t MTime = 0;
    std::int64_t Ino = 0;
    std::int64_t NLink = 0;
    bool HardLink = false;
    bool NotRegular = false;
    bool Excluded = false;
    bool OtherFileSystem = false; // excluded as "othfs" or "otherfs"
    bool ReadError = false;
};

// What the record of every file keeps of a file entry.
TWalkEntry EntryOf(const TItem& aItem)
{
    TWalkEntry entry{.Name = aItem.Name, .Size = aItem.ASize, .Allocated = aItem.DSize, .Modified = aItem.MTime};
    if (aItem.ReadError)
        entry = {.Name = aItem.Name, .Kind = TEntryKind::ekUnexamined};
    else if (aItem.Excluded && !aItem.OtherFileSystem)
        entry = {.Name = aItem.Name, .Kind = TEntryKind::ekExcluded}; // left out by a pattern or a cache tag
    else if (aItem.NotRegular || aItem.Excluded)
        // The format does not tell links from other special files: one with a length is a link.
        entry.Kind = aItem.ASize > 0 && !aItem.Excluded ? TEntryKind::ekLink : TEntryKind::ekOther;
    else if (aItem.HardLink && aItem.NLink > 1)
        entry = {.Name = aItem.Name,
                 .Size = aItem.ASize,
                 .Allocated = aItem.DSize,
                 .Modified = aItem.MTime,
                 .Names = static_cast<std::uint32_t>(std::min<std::int64_t>(aItem.NLink, 0xFFFFFFFF)),
                 .Inode = static_cast<std::uint64_t>(aItem.Ino)};
    if (entry.Kind == TEntryKind::ekOther)
        entry.Size = entry.Allocated = 0;
    return entry;
}

class TParser {
public:
    TParser(const TReadBytes& aRead, const TImportLimits& aLimits) : FRead(aRead), FLimits(aLimits) {}

    std::optional<TImportedScan> Parse(std::int64_t aFileSizeLimit, std::string& aError);

private:
    // Where a byte lies in the input, for an error's message.
    struct TPosition {
        std::uint64_t Line = 1;
        std::uint64_t Column = 1;
        std::uint64_t Offset = 0;
    };
    TPosition Here() const { return {FLine, FColumn, FOffset}; }

    // The next byte, -1 at the end (or after a read error, which is then kept in FError). FLast
    // becomes its position (at the end: where the next byte would be).
    int Get()
    {
        FLast = Here();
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
    int Peek()
    {
        if (FPos == FEnd && !Fill())
            return -1;
        return static_cast<unsigned char>(FBuffer[FPos]);
    }
    bool Fill()
    {
        if (FReadFailed)
            return false;
        std::string error;
        if (Stopped())
            return false;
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
    // Whether a stop was requested; then reading ends with "stopped" as a read error.
    bool Stopped()
    {
        if (!FLimits.Stop || !FLimits.Stop->load(std::memory_order_relaxed))
            return false;
        FReadFailed = true;
        FReadError = "stopped";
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
    int PeekNext()
    {
        for (;;) {
            const int byte = Peek();
            if (byte != ' ' && byte != '\n' && byte != '\r' && byte != '\t')
                return byte;
            Get();
        }
    }
    // An error at the byte read last: the one that does not fit.
    bool Fail(const std::string& aWhat) { return FailAt(FLast, aWhat); }
    // An error at aWhere: the first byte of what does not fit (a number, a name, an entry).
    bool FailAt(const TPosition& aWhere, const std::string& aWhat)
    {
        if (FError.empty()) {
            const std::string what = FReadFailed ? FReadError : aWhat;
            FError = "line " + std::to_string(aWhere.Line) + ", column " + std::to_string(aWhere.Column) + " (byte " +
                std::to_string(aWhere.Offset) + "): " + what;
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
    // The rest of a word (of "true" after its 't'); aWhat is the error when other bytes stand there.
    bool ReadRest(const char* aRest, const char* aWhat)
    {
        for (; *aRest; ++aRest)
            if (const int byte = Get(); byte != *aRest)
                return Fail(byte < 0 ? "the file ends inside a word (true, false or null)" : aWhat);
        return true;
    }
    bool ReadString(std::string& aOut);
    bool ReadHex(unsigned& aValue);
    bool ReadWholeNumber(std::int64_t& aValue);
    bool SkipValue(std::size_t aDepth);
    bool ReadObject(TItem& aItem, std::size_t aDepth);
    bool ReadTime(std::int64_t& aValue);
    bool ReadHeader();
    bool ReadRules();
    bool ValidName(const std::string& aName);
    bool ReadEntries(std::int64_t aFileSizeLimit);
    // The tree being read: its folders so far, the folders open on the way down, the largest files.
    struct TTreeRead {
        explicit TTreeRead(std::size_t aLargest) : Largest(aLargest) {}
        TKeptFolders Kept;
        std::vector<TLevel> Open;
        TSiblingNames Siblings; // of the open folders
        TLargestFiles Largest;
        bool RootCounted = false;
        // The record of every file, until the file holds more folders and entries than it may
        // keep, or the memory runs short.
        std::unique_ptr<TFileIndex::TBuilder> Index;
        std::uint64_t IndexItems = 0; // folders and entries offered to it
        std::uint64_t IndexBytes = 0; // what they take there, by the measures below
    };
    bool ReadRoot(TTreeRead& aTree, TItem& aItem);
    void OpenFolder(TTreeRead& aTree, std::uint32_t aParent, std::string_view aName, const TItem& aFolder,
                    std::size_t aPathBytes);
    // Whether the record of every file may take one more folder or entry with a name of aName
    // bytes (it goes once it would hold too many); counts it when it may.
    bool IndexTakes(TTreeRead& aTree, bool aFolder, std::size_t aName);
    // The memory the reading holds now, with the tree it makes at the end.
    std::uint64_t Held(const TTreeRead& aTree) const;
    // Whether what is held keeps within the budget, the record of every file given up first;
    // false with "too large to read here" otherwise.
    bool WithinBudget(TTreeRead& aTree);
    // A folder marked "read_error" (aName in the folder open last, its path aPathBytes long).
    void NoteUnreadable(const TTreeRead& aTree, std::string_view aName, std::size_t aPathBytes);
    // At a folder's ']': its total goes to its parent, or it goes when nothing in it was counted.
    void CloseFolder(TTreeRead& aTree);
    bool ReadFolder(TTreeRead& aTree, TItem& aItem);
    bool ReadFile(TTreeRead& aTree, TItem& aItem, std::int64_t aFileSizeLimit);
    // After the root's ']': the end of the export, then the tree made of what was read.
    bool FinishTree(TTreeRead& aTree);

    const TReadBytes& FRead;
    TImportLimits FLimits;
    std::array<char, kChunk> FBuffer{};
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    std::uint64_t FOffset = 0;
    std::uint64_t FLine = 1;
    std::uint64_t FColumn = 1;
    TPosition FLast;        // of the byte read last
    TPosition FNumberStart; // of the number read last
    TPosition FEntryStart;  // of the entry read last (its '{')
    TPosition FNameStart;   // of its name (the opening quote)
    bool FReadFailed = false;
    std::size_t FUnreadableBytes = 0; // of the paths in FResult.UnreadableFolders
    std::string FReadError;
    std::string FError;
    std::uint64_t FEntriesRead = 0;
    TImportedScan FResult;
};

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
            return Fail(byte < 0 ? "the file ends inside a string" : "invalid \\u escape");
        aValue = aValue * 16 + digit;
    }
    return true;
}

// After the opening quote: the string's bytes, escapes decoded; other bytes, UTF-8 or not, as
// they are (file names are byte strings).
bool TParser::ReadString(std::string& aOut)
{
    aOut.clear();
    for (;;) {
        if (aOut.size() > FLimits.MaxString)
            return Fail("a string longer than " + std::to_string(FLimits.MaxString) + " bytes");
        const int byte = Get();
        if (byte < 0)
            return Fail("the file ends inside a string");
        if (byte == '"')
            return true;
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
                const int backslash = Get();
                const int u = backslash == '\\' ? Get() : backslash;
                if (u < 0)
                    return Fail("the file ends inside a string");
                if (backslash != '\\' || u != 'u')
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
    int byte = Next();
    FNumberStart = FLast;
    if (byte < '0' || byte > '9')
        return Fail(byte == '-'    ? "a negative number where a size or count belongs"
                        : byte < 0 ? kEndsBeforeANumber
                                   : "a number expected");
    std::uint64_t value = 0;
    for (;;) {
        const auto digit = static_cast<std::uint64_t>(byte - '0');
        if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10)
            return FailAt(FNumberStart, "a number too large (above 9223372036854775807)");
        value = value * 10 + digit;
        byte = Peek();
        if (byte < '0' || byte > '9')
            break;
        Get();
    }
    if (byte == '.' || byte == 'e' || byte == 'E')
        return FailAt(Here(), "a fraction where a whole number belongs"); // the byte after the digits
    aValue = static_cast<std::int64_t>(value);
    return true;
}

// A time in seconds: a whole number, which may be negative (before 1970); a fraction is dropped.
// One outside the years 1 to 9999, however many digits it has, is unknown: 0, and counted.
bool TParser::ReadTime(std::int64_t& aValue)
{
    const bool negative = PeekNext() == '-';
    if (negative)
        Get();
    std::uint64_t value = 0;
    int byte = Next();
    FNumberStart = FLast;
    if (byte < '0' || byte > '9')
        return Fail(byte < 0 ? kEndsBeforeANumber : "a number expected");
    for (;; byte = Get()) {
        if (value <= kLastTime) // past it, the value no longer counts (and cannot overflow)
            value = value * 10 + static_cast<std::uint64_t>(byte - '0');
        if (const int next = Peek(); next < '0' || next > '9')
            break;
    }
    if (Peek() == '.') { // a fraction of a second
        Get();
        while (Peek() >= '0' && Peek() <= '9')
            Get();
    }
    if (Peek() == 'e' || Peek() == 'E')
        return FailAt(Here(), "an exponent in a time");
    if (value > (negative ? kFirstTimeBack : kLastTime)) {
        ++FResult.UnknownTimes;
        aValue = 0;
        return true;
    }
    aValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return true;
}

// Skips any JSON value (nested arrays and objects count towards the depth limit).
bool TParser::SkipValue(std::size_t aDepth)
{
    std::vector<char> open; // the closing brackets awaited
    const auto readKey = [this] {
        std::string key;
        return Expect('"', "a key") && ReadString(key) && Expect(':', "':'");
    };
    for (;;) {
        const int byte = Next();
        if (byte == '[' || byte == '{') {
            if (aDepth + open.size() >= FLimits.MaxDepth)
                return Fail("nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels");
            const char close = byte == '[' ? ']' : '}';
            if (PeekNext() == close) {
                Get();
            } else {
                open.push_back(close);
                if (byte == '{' && !readKey())
                    return false;
                continue; // a value follows
            }
        } else if (byte == '"') {
            std::string text;
            if (!ReadString(text))
                return false;
        } else if (byte == '-' || (byte >= '0' && byte <= '9')) {
            for (int next = Peek(); (next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E' ||
                 next == '+' || next == '-';
                 next = Peek())
                Get();
        } else if (byte == 't' || byte == 'f' || byte == 'n') {
            if (!ReadRest(byte == 't' ? "rue" : byte == 'f' ? "alse" : "ull", "invalid literal"))
                return false;
        } else {
            return Fail(byte < 0 ? "the file ends early, a value expected" : "a value expected");
        }
        // After a value: closing brackets, or a comma before the next value.
        for (;;) {
            if (open.empty())
                return true;
            const int after = Next();
            if (after == open.back()) {
                open.pop_back();
                continue;
            }
            if (after != ',')
                return Fail(after < 0 ? "the file ends early" : "',' or a closing bracket expected");
            if (open.back() == '}' && !readKey())
                return false;
            break;
        }
    }
}

// After the opening brace: one file or folder.
bool TParser::ReadObject(TItem& aItem, std::size_t aDepth)
{
    aItem = TItem{};
    FEntryStart = FLast; // its '{', read by the caller
    FNameStart = FLast;
    if (PeekNext() == '}') {
        Get();
        return FailAt(FEntryStart, "an entry without a name");
    }
    std::string key;
    for (;;) {
        if (!Expect('"', "a key") || !ReadString(key) || !Expect(':', "':'"))
            return false;
        if (key == "name") {
            if (!Expect('"', "a string (the name)"))
                return false;
            FNameStart = FLast;
            if (!ReadString(aItem.Name))
                return false;
            aItem.HasName = true;
        } else if (key == "asize" || key == "dsize" || key == "ino" || key == "nlink") {
            std::int64_t& number = key == "asize" ? aItem.ASize
                : key == "dsize"                  ? aItem.DSize
                : key == "ino"                    ? aItem.Ino
                                                  : aItem.NLink;
            if (!ReadWholeNumber(number))
                return false;
        } else if (key == "mtime") {
            if (!ReadTime(aItem.MTime))
                return false;
        } else if (key == "notreg" || key == "read_error" || key == "hlnkc") {
            const int byte = Next();
            const bool value = byte == 't';
            if (!value && byte != 'f')
                return Fail(byte < 0 ? "the file ends early, true or false expected" : "true or false expected");
            if (!ReadRest(value ? "rue" : "alse", "true or false expected"))
                return false;
            (key == "notreg" ? aItem.NotRegular : key == "hlnkc" ? aItem.HardLink : aItem.ReadError) = value;
        } else if (key == "excluded") {
            if (PeekNext() == '"') {
                std::string why;
                if (!Expect('"', "a string") || !ReadString(why))
                    return false;
                aItem.OtherFileSystem = why == "othfs" || why == "otherfs";
            } else if (!SkipValue(aDepth)) {
                return false;
            }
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
        return FailAt(FEntryStart, "an entry without a name");
    return true;
}

// "[1,2,{header}," : the format's major version must be 1.
bool TParser::ReadHeader()
{
    std::int64_t major = 0;
    std::int64_t minor = 0;
    if (const int first = Next(); first != '[')
        return Fail(first < 0 ? "the file ends before the export begins (it should begin with '[')"
                              : "this is no JSON export of ncdu or gdu (it should begin with '[')");
    if (!ReadWholeNumber(major))
        return false;
    if (major != 1)
        return FailAt(FNumberStart, "format version " + std::to_string(major) + " is not known (1 is)");
    if (!Expect(',', "','") || !ReadWholeNumber(minor) || !Expect(',', "','") || !Expect('{', "'{' (the header)"))
        return false;
    if (PeekNext() == '}') {
        Get();
    } else {
        std::string key;
        for (;;) {
            if (!Expect('"', "a key") || !ReadString(key) || !Expect(':', "':'"))
                return false;
            if ((key == "progname" || key == "progver" || key == "hostname") && PeekNext() == '"') {
                Get();
                if (!ReadString(key == "progname"      ? FResult.ProgName
                                    : key == "progver" ? FResult.ProgVersion
                                                       : FResult.Host))
                    return false;
            } else if (key == "timestamp" && PeekNext() >= '0' && PeekNext() <= '9') {
                if (!ReadTime(FResult.Timestamp))
                    return false;
            } else if (key == kNcduRulesKey) {
                if (!ReadRules())
                    return false;
            } else if (!SkipValue(1)) {
                return false;
            }
            const int byte = Next();
            if (byte == '}')
                break;
            if (byte != ',')
                return Fail(byte < 0 ? "the file ends early, ',' or '}' expected" : "',' or '}' expected");
        }
    }
    return Expect(',', "',' (the root folder)");
}

// The header's scan rules: a list of lines as TScanRules::ToLines writes them. Kept whole or not
// at all: anything else in the list, a line this version does not read as a rule, or more than
// any scan may apply leaves the rules unknown. What is kept is bounded by what a scan may apply.
bool TParser::ReadRules()
{
    FResult.Rules.reset();
    constexpr std::size_t kMostLines = kMaxScanPatterns + 64;
    constexpr std::size_t kMostBytes = 3 * kMaxPatternsBytes; // escaped, with their kinds
    if (PeekNext() != '[')
        return SkipValue(1);
    Get();
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    bool whole = true;
    if (PeekNext() == ']') {
        Get();
    } else {
        for (;;) {
            if (PeekNext() == '"') {
                Get();
                std::string line;
                if (!ReadString(line))
                    return false;
                bytes += line.size();
                whole = whole && lines.size() < kMostLines && bytes <= kMostBytes;
                if (whole)
                    lines.push_back(std::move(line));
            } else {
                if (!SkipValue(2))
                    return false;
                whole = false;
            }
            const int byte = Next();
            if (byte == ']')
                break;
            if (byte != ',')
                return Fail(byte < 0 ? "the file ends early, ',' or ']' expected" : "',' or ']' expected");
        }
    }
    if (!whole)
        return true;
    TScanRules rules = TScanRules::FromLines(lines);
    if (rules.Rules().size() == lines.size() && !rules.Problem())
        FResult.Rules = std::move(rules);
    return true;
}

bool TParser::ValidName(const std::string& aName)
{
    if (aName.empty() || aName == "." || aName == ".." || aName.find('/') != std::string::npos ||
        aName.find('\0') != std::string::npos)
        return FailAt(FNameStart, "an entry's name is empty, '.', '..' or holds '/' or a NUL");
    if (aName.size() > FLimits.MaxName)
        return FailAt(FNameStart, "a name longer than " + std::to_string(FLimits.MaxName) + " bytes");
    return true;
}

bool TParser::ReadRoot(TTreeRead& aTree, TItem& aItem)
{
    if (!Expect('[', "'[' (the root folder)") || !Expect('{', "'{' (the root folder)") || !ReadObject(aItem, 1))
        return false;
    FResult.RootPath = aItem.Name;
    while (FResult.RootPath.size() > 1 && FResult.RootPath.back() == '/')
        FResult.RootPath.pop_back();
    if (FResult.RootPath.empty() || FResult.RootPath.find('\0') != std::string::npos)
        return FailAt(FNameStart, "the root folder's name is empty or holds a NUL");
    if (!IsCleanAbsolute(FResult.RootPath))
        return FailAt(FNameStart, "the root folder's name is no absolute path, or holds '.', '..' or '//'");
    if (FResult.RootPath.size() > FLimits.MaxPath)
        return FailAt(FNameStart, "a folder's path longer than " + std::to_string(FLimits.MaxPath) + " bytes");
    if (FLimits.MaxKeptEntries > 0)
        aTree.Index = std::make_unique<TFileIndex::TBuilder>(FResult.RootPath);
    OpenFolder(aTree, kNone, {}, aItem, FResult.RootPath.size());
    return WithinBudget(aTree);
}

void TParser::NoteUnreadable(const TTreeRead& aTree, std::string_view aName, std::size_t aPathBytes)
{
    ++FResult.Unreadable;
    // Named while the bytes of their paths keep within the limit, so that a hostile file cannot
    // make the reader build path after long path.
    std::vector<std::string>& named = FResult.UnreadableFolders;
    if (named.size() >= FLimits.UnreadableFolders || aPathBytes > FLimits.MaxUnreadableBytes - FUnreadableBytes)
        return;
    FUnreadableBytes += aPathBytes;
    std::string path;
    path.reserve(aPathBytes);
    path = FResult.RootPath;
    const auto append = [&path](std::string_view aPart) {
        if (path.back() != kPathDelim)
            path += kPathDelim;
        path += aPart;
    };
    for (std::size_t i = 1; i < aTree.Open.size(); ++i)
        append(aTree.Kept.Name(aTree.Open[i].Entry));
    if (!aTree.Open.empty())
        append(aName); // the root's name is the root path
    named.push_back(std::move(path));
}

void TParser::OpenFolder(TTreeRead& aTree, std::uint32_t aParent, std::string_view aName, const TItem& aFolder,
                         std::size_t aPathBytes)
{
    ++FResult.FolderCount;
    FResult.FoldersBelow += !aTree.Open.empty() && !aFolder.Excluded ? 1 : 0;
    if (aFolder.ReadError)
        NoteUnreadable(aTree, aName, aPathBytes);
    FResult.Excluded += aFolder.Excluded ? 1 : 0;
    std::uint32_t indexFolder = 0;
    if (IndexTakes(aTree, true, aName.size())) {
        const TFolderState state = aFolder.OtherFileSystem ? TFolderState::fsOtherMount
            : aFolder.Excluded                             ? TFolderState::fsExcluded
                                                           : TFolderState::fsListed;
        indexFolder = aTree.Index->AddFolder(aTree.Open.empty() ? TFileIndex::kNoParent : aTree.Open.back().IndexFolder,
                                             aName, state, aFolder.ASize, aFolder.DSize, aFolder.ReadError);
    }
    aTree.Open.push_back({aTree.Kept.Add(aParent, aName), aPathBytes, false, indexFolder});
    aTree.Siblings.Open();
    aTree.Largest.OpenFolder();
}

void TParser::CloseFolder(TTreeRead& aTree)
{
    const std::uint32_t index = aTree.Open.back().Entry;
    const bool counted = aTree.Open.back().Counted;
    aTree.Open.pop_back();
    aTree.Siblings.Close(); // its sub-folders' names go with it
    aTree.Largest.CloseFolder(index);
    if (aTree.Open.empty()) {
        aTree.RootCounted = counted;
    } else if (!counted) {
        aTree.Kept.DropFrom(index); // it and its sub-folders hold nothing counted
    } else {
        aTree.Open.back().Counted = true;
        std::int64_t& parent = aTree.Kept.Total(aTree.Open.back().Entry);
        parent = SaturatedAdd(parent, aTree.Kept.Total(index));
    }
}

bool TParser::ReadFolder(TTreeRead& aTree, TItem& aItem)
{
    if (aTree.Open.size() >= FLimits.MaxDepth)
        return Fail("folders nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels");
    if (aTree.Kept.Size() >= kNone - 1)
        return Fail("too many folders");
    if (!Expect('{', "'{' (a folder)") || !ReadObject(aItem, aTree.Open.size()) || !ValidName(aItem.Name))
        return false;
    TLevel& parent = aTree.Open.back();
    const std::size_t pathBytes = ChildPathBytes(parent.PathBytes, aItem.Name.size());
    if (pathBytes > FLimits.MaxPath)
        return FailAt(FNameStart, "a folder's path longer than " + std::to_string(FLimits.MaxPath) + " bytes");
    if (!aTree.Siblings.Insert(aItem.Name))
        return FailAt(FNameStart, "a second folder of the same name in one folder");
    OpenFolder(aTree, parent.Entry, aItem.Name, aItem, pathBytes);
    return WithinBudget(aTree);
}

bool TParser::ReadFile(TTreeRead& aTree, TItem& aItem, std::int64_t aFileSizeLimit)
{
    if (!ReadObject(aItem, aTree.Open.size()) || !ValidName(aItem.Name))
        return false;
    ++FResult.Files;
    FResult.RegularFiles += !aItem.NotRegular && !aItem.Excluded && !aItem.ReadError ? 1 : 0;
    FResult.Excluded += aItem.Excluded ? 1 : 0;
    if (IndexTakes(aTree, false, aItem.Name.size()))
        aTree.Index->AddEntry(aTree.Open.back().IndexFolder, EntryOf(aItem));
    if (aItem.NotRegular || aItem.Excluded || aItem.ASize <= aFileSizeLimit)
        return WithinBudget(aTree);
    ++FResult.Counted;
    TLevel& level = aTree.Open.back();
    level.Counted = true;
    std::int64_t& total = aTree.Kept.Total(level.Entry);
    total = SaturatedAdd(total, aItem.ASize);
    aTree.Kept.SetOwnFiles(level.Entry);
    if (aTree.Largest.MayTake(aItem.ASize)) {
        const std::size_t pathBytes = ChildPathBytes(level.PathBytes, aItem.Name.size());
        aTree.Largest.Take(aItem.ASize, level.Entry, std::move(aItem.Name), pathBytes, aTree.Kept, aTree.Open);
    }
    return WithinBudget(aTree);
}

bool TParser::IndexTakes(TTreeRead& aTree, bool aFolder, std::size_t aName)
{
    if (!aTree.Index)
        return false;
    if (++aTree.IndexItems > FLimits.MaxKeptEntries) {
        aTree.Index.reset(); // the totals are read on; files are not listed
        return false;
    }
    aTree.IndexBytes += (aFolder ? kIndexFolderBytes : kIndexEntryBytes) + aName;
    return true;
}

std::uint64_t TParser::Held(const TTreeRead& aTree) const
{
    const TKeptFolders& kept = aTree.Kept;
    // The tree made at the end is built beside the kept folders.
    const std::uint64_t tree = kept.Size() * kTreeFolderBytes + kept.NameBytes();
    return kept.Bytes() + tree + aTree.Siblings.Bytes() + aTree.Open.capacity() * sizeof(TLevel) +
        aTree.Largest.Bytes() + (aTree.Index ? aTree.IndexBytes : 0) + FUnreadableBytes;
}

bool TParser::WithinBudget(TTreeRead& aTree)
{
    std::uint64_t held = Held(aTree);
    if (FLimits.MaxMemory && held > *FLimits.MaxMemory && aTree.Index) {
        aTree.Index.reset(); // the totals come first
        held = Held(aTree);
    }
    FResult.PeakBytes = std::max(FResult.PeakBytes, held);
    if (!FLimits.MaxMemory || held <= *FLimits.MaxMemory)
        return true;
    if (FError.empty()) {
        const auto budget = static_cast<std::int64_t>(std::min<std::uint64_t>(*FLimits.MaxMemory, INT64_MAX));
        FError = "too large to read here: it needs more than " + FormatSize(budget, ".") +
            " of memory, the most that reading it may take";
    }
    return false;
}

bool TParser::FinishTree(TTreeRead& aTree)
{
    if (!Expect(']', "']' (the end of the export)"))
        return false;
    if (const int byte = Next(); byte >= 0)
        return Fail("more after the end of the export");
    if (FReadFailed)
        return Fail("");
    // What only the reading needed goes before the tree is made.
    aTree.Siblings = TSiblingNames();
    aTree.Open = {};
    if (!aTree.RootCounted)
        aTree.Kept.DropFrom(0);
    FResult.LargestFiles = aTree.Largest.Paths(aTree.Kept, FResult.RootPath, FLimits.MaxLargestFilesBytes);
    const TKeptFolders& kept = aTree.Kept;
    std::optional<TFolderTree> tree =
        TFolderTree::FromEntries(FResult.RootPath, {}, kept.Size(), [&kept](std::size_t aAt) {
            return TFolderTree::TEntryView{kept.Parent(aAt), kept.Name(aAt), kept.Total(aAt), kept.OwnFiles(aAt)};
        });
    if (!tree)
        return Fail("the export's folders make no tree");
    aTree.Kept = {};
    FResult.Folders = std::move(*tree);
    if (aTree.Index)
        FResult.Index = aTree.Index->Finish();
    return true;
}

// After the header: the root folder and everything in it, then the end of the export.
bool TParser::ReadEntries(std::int64_t aFileSizeLimit)
{
    TTreeRead tree(FLimits.LargestFiles);
    TItem item;
    if (!ReadRoot(tree, item))
        return false;
    while (!tree.Open.empty()) {
        if (++FEntriesRead % kStopEvery == 0 && Stopped())
            return Fail("");
        const int byte = Next();
        if (byte == ']') {
            CloseFolder(tree);
            continue;
        }
        if (byte != ',')
            return Fail(byte < 0 ? "the file ends early, ']' expected" : "',' or ']' expected");
        const int kind = Next();
        if (kind == '[') {
            if (!ReadFolder(tree, item))
                return false;
        } else if (kind == '{') {
            if (!ReadFile(tree, item, aFileSizeLimit))
                return false;
        } else {
            return Fail(kind < 0 ? "the file ends early, an entry expected" : "'[' or '{' expected (an entry)");
        }
    }
    return FinishTree(tree);
}

std::optional<TImportedScan> TParser::Parse(std::int64_t aFileSizeLimit, std::string& aError)
{
    try {
        if (ReadHeader() && ReadEntries(aFileSizeLimit))
            return std::move(FResult);
    } catch (const std::bad_alloc&) {
        FResult = TImportedScan{};
        FError.clear();
        Fail(kNoMemory);
    } catch (const std::length_error&) {
        FResult = TImportedScan{};
        FError.clear();
        Fail(kNoMemory);
    }
    aError = FError;
    return std::nullopt;
}

} // namespace

std::optional<TImportedScan> ReadNcduExport(const TReadBytes& aRead, std::int64_t aFileSizeLimit, std::string& aError,
                                            const TImportLimits& aLimits)
{
    try {
        auto parser = std::make_unique<TParser>(aRead, aLimits);
        return parser->Parse(aFileSizeLimit, aError);
    } catch (const std::bad_alloc&) {
        aError = kNoMemory;
    } catch (const std::length_error&) {
        aError = kNoMemory;
    }
    return std::nullopt;
}

std::vector<std::string> ImportedScanNotes(const TImportedScan& aScan)
{
    std::vector<std::string> notes;
    if (aScan.Folders.Saturated())
        notes.emplace_back("the export's sizes add up to more than 9223372036854775807 bytes, the largest total "
                           "that can be counted; the totals shown stop there");
    if (aScan.UnknownTimes == 1)
        notes.emplace_back("1 time in the export lies outside the years 1 to 9999 and is taken as unknown");
    else if (aScan.UnknownTimes > 1)
        notes.push_back(std::to_string(aScan.UnknownTimes) +
                        " times in the export lie outside the years 1 to 9999 and are taken as unknown");
    return notes;
}
