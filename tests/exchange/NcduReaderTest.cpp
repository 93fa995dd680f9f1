// SPDX-License-Identifier: GPL-3.0-or-later
// Reading exports: the counting rules of a scan, and errors with their position for what is no
// export, is cut short or goes past the limits.
#include "engine/exchange/NcduReader.h"
#include "engine/exchange/NcduWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

void PrintTo(const TLargeFile& aFile, std::ostream* aOut) { *aOut << aFile.Size << " " << aFile.Path; }

namespace {

// Reads aText handed over in pieces of aPiece bytes (so that tokens are cut between reads).
std::optional<TImportedScan> Read(const std::string& aText, std::string& aError, std::int64_t aLimit = 0,
                                  const TImportLimits& aLimits = {}, std::size_t aPiece = 3)
{
    std::size_t at = 0;
    return ReadNcduExport(
        [&](char* aBuffer, std::size_t aSize, std::string&) -> std::ptrdiff_t {
            const std::size_t take = std::min({aSize, aPiece, aText.size() - at});
            std::copy_n(aText.data() + at, take, aBuffer);
            at += take;
            return static_cast<std::ptrdiff_t>(take);
        },
        aLimit, aError, aLimits);
}

std::vector<std::string> List(const TFolderTree& aTree)
{
    std::vector<std::string> lines;
    aTree.VisitFolders([&](std::string_view aKey, std::int64_t aTotal) {
        lines.push_back(std::to_string(aTotal) + " " + std::string(aKey));
    });
    return lines;
}

const std::string kHeader = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},)";

} // namespace

TEST(NcduReader, CountsAsAScanDoes)
{
    const std::string text = kHeader + "\n" +
        R"([{"name":"/data/","asize":4096,"dsize":4096,"dev":1},
{"name":"big","asize":1000,"dsize":4096},
{"name":"link","asize":200,"notreg":true},
{"name":"pipe","notreg":true},
{"name":"excluded","asize":300,"excluded":"pattern"},
{"name":"empty"},
[{"name":"sub","asize":4096},
{"name":"h1","asize":50,"ino":7,"hlnkc":true,"nlink":2},
{"name":"h2","asize":50,"ino":7,"hlnkc":true,"nlink":2},
[{"name":"nothing","asize":4096},{"name":"zero"},[{"name":"deeper"}]]],
[{"name":"mnt","dev":2,"excluded":"othfs"}],
[{"name":"locked","asize":4096,"read_error":true}],
[{"name":"caf\u00e9 \ud83d\ude00 \b\u007f","asize":4096},{"name":"x","asize":7,"mtime":5,"extra":{"a":[1,2.5e3,null]}}],
[{"name":"raw)"
        "\xff"
        R"(","asize":4096},{"name":"y","asize":3}]]])";
    std::string error;
    const auto scan = Read(text, error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->RootPath, "/data");
    EXPECT_EQ(scan->ProgName, "ncdu");
    EXPECT_EQ(scan->Timestamp, 1700000000);
    EXPECT_EQ(scan->Unreadable, 1u);
    EXPECT_EQ(scan->Excluded, 2u);
    EXPECT_EQ(scan->FolderCount, 8u);
    // As every screen counts: regular files not left out, folders below the root not left out.
    EXPECT_EQ(scan->RegularFiles, 7u);
    EXPECT_EQ(scan->FoldersBelow, 6u);
    EXPECT_FALSE(scan->Rules.has_value()) << "ncdu's file does not say";
    // Hard links once per name; links, pipes, excluded files and the empty folders not at all.
    EXPECT_EQ(List(scan->Folders),
              (std::vector<std::string>{"1110 /data", "7 /data/caf\xc3\xa9 \xf0\x9f\x98\x80 \b\x7f", "3 /data/raw\xff",
                                        "100 /data/sub"}));

    const auto limited = Read(text, error, 50);
    ASSERT_TRUE(limited) << error;
    EXPECT_EQ(List(limited->Folders), (std::vector<std::string>{"1000 /data"}));
}

TEST(NcduReader, ReadsWhatTheWriterWrites)
{
    const std::string names[] = {"plain", "quote\"back\\slash", std::string("ctl\x01\x1f\n\t\x7f"), "\xfe\xff"};
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TNcduWriter writer(file);
    writer.Begin("quarvel", "1", 0, "srv \"01\"");
    const auto item = [](std::string_view aName, std::int64_t aSize) {
        TNcduItem result;
        result.Name = aName;
        result.ASize = aSize;
        return result;
    };
    writer.OpenFolder(item("/start", 0));
    for (const std::string& name : names) {
        writer.OpenFolder(item(name, 4096));
        writer.File(item("f", 10));
        writer.CloseFolder();
    }
    writer.CloseFolder();
    ASSERT_TRUE(writer.Finish());
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    std::string error;
    const auto scan = Read(text, error);
    ASSERT_TRUE(scan) << error;
    for (const std::string& name : names)
        EXPECT_EQ(scan->Folders.FolderSize("/start/" + name), 10) << name;
    EXPECT_EQ(scan->Host, "srv \"01\"");
}

namespace {

// What the writer writes for a start with one file, the header naming aRules (null: none named).
std::string Written(const TScanRules* aRules)
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return {};
    TNcduWriter writer(file);
    writer.Begin("quarvel", "1", 0, "", aRules);
    TNcduItem item;
    item.Name = "/start";
    writer.OpenFolder(item);
    item.Name = "f";
    item.ASize = 10;
    writer.File(item);
    writer.CloseFolder();
    EXPECT_TRUE(writer.Finish());
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

} // namespace

// The rules in force come back whole (none is a list without rules); a file that does not name
// them, or names them so that this version cannot take them whole, has unknown rules.
TEST(NcduReader, ScanRulesComeBackWholeOrUnknown)
{
    using K = TScanRuleKind;
    const TScanRules rules({{K::rkPattern, "*.o", true},
                            {K::rkPattern, "50% \"q\"\\ \xff\n ", true},
                            {K::rkPattern, "turned off", false},
                            {K::rkHidden, {}, true},
                            {K::rkCacheTag, {}, true},
                            {K::rkOtherMounts, {}, true}});
    for (const TScanRules& written : {TScanRules(), rules}) {
        std::string error;
        const auto scan = Read(Written(&written), error);
        ASSERT_TRUE(scan) << error;
        ASSERT_TRUE(scan->Rules.has_value());
        EXPECT_EQ(scan->Rules->Fingerprint(), written.Fingerprint());
        std::vector<TScanRule> inForce;
        std::copy_if(written.Rules().begin(), written.Rules().end(), std::back_inserter(inForce),
                     [](const TScanRule& aRule) { return aRule.On; });
        EXPECT_EQ(scan->Rules->Rules(), inForce);
        EXPECT_EQ(scan->Folders.FolderSize("/start"), 10);
    }

    std::string tooMany = "[";
    for (std::size_t i = 0; i <= kMaxScanPatterns; ++i)
        tooMany += (i ? ",\"pattern:1:p" : "\"pattern:1:p") + std::to_string(i) + "\"";
    tooMany += "]";
    const std::string unknown[] = {
        R"("hidden:1")",                                  // no list
        R"(["hidden:1",5])",                              // something in it that is no rule
        R"(["hidden:1","sometime:1"])",                   // a rule this version does not know
        R"(["pattern:1"])",                               // a pattern rule without its pattern
        R"(["hidden:1"],"quarvel_scan_rules":{"a":[1]})", // named twice: the last counts
        tooMany,
    };
    const std::string body = R"([{"name":"/start"},{"name":"f","asize":10}]])";
    for (const std::string& value : unknown) {
        std::string error;
        const auto scan =
            Read(R"([1,2,{"progname":"quarvel","quarvel_scan_rules":)" + value + "}," + body, error, 0, {}, 4096);
        ASSERT_TRUE(scan) << value.substr(0, 80) << ": " << error;
        EXPECT_FALSE(scan->Rules.has_value()) << value.substr(0, 80);
        EXPECT_EQ(scan->Folders.FolderSize("/start"), 10);
    }
    std::string error;
    EXPECT_FALSE(Read(R"([1,2,{"quarvel_scan_rules":["hidden:1" "x"]},)" + body, error));
    EXPECT_NE(error.find("',' or ']' expected"), std::string::npos) << error;
}

TEST(NcduReader, KeepsTheLargestFilesAsAScanDoes)
{
    // Equal sizes rank nearer the root first, then by their paths' bytes; uncounted files (links,
    // under the limit) never rank.
    const std::string text = kHeader + R"([{"name":"/"},{"name":"a","asize":5},)" +
        R"([{"name":"d"},{"name":"b","asize":9},[{"name":"e"},{"name":"c","asize":9}]],)" +
        R"({"name":"big","asize":20},{"name":"link","asize":99,"notreg":true},)" +
        R"({"name":"z","asize":9},{"name":"small","asize":2}]])";
    struct TCase {
        std::size_t Keep;
        std::vector<TLargeFile> Expected;
    };
    const TCase cases[] = {
        {0, {}},
        {3, {{"/big", 20}, {"/z", 9}, {"/d/b", 9}}},
        {10, {{"/big", 20}, {"/z", 9}, {"/d/b", 9}, {"/d/e/c", 9}, {"/a", 5}}},
    };
    for (const TCase& c : cases) {
        TImportLimits limits;
        limits.LargestFiles = c.Keep;
        std::string error;
        const auto scan = Read(text, error, 2, limits);
        ASSERT_TRUE(scan) << error;
        EXPECT_EQ(scan->LargestFiles, c.Expected) << c.Keep;
        EXPECT_EQ(scan->Host, "");
    }
}

TEST(NcduReader, RejectsBadInputWithItsPosition)
{
    struct TCase {
        std::string Text;
        std::string Error; // what the error message holds
    };
    const std::string root = kHeader + R"([{"name":"/r"},)";
    const std::vector<TCase> cases = {
        {"", "line 1, column 1 (byte 0): the file ends before the export begins"},
        {"{}", "line 1, column 1 (byte 0): this is no JSON export of ncdu or gdu (it should begin with '[')"},
        {"  \n {}", "line 2, column 2 (byte 4): this is no JSON export"},
        {"[2,0,{},", "format version 2"},
        {kHeader + "\n" + R"([{"name":"/r"},{"name":"a","asize":1})",
         "line 2, column 38 (byte 103): the file ends early"},
        {root + R"({"name":"a","asize":-1}]])", "negative number"},
        {root + R"({"name":"a","asize":99999999999999999999}]])", "number too large"},
        {root + R"({"name":"a","asize":1.5}]])", "fraction"},
        {root + R"({"name":"a\q"}]])", "invalid escape"},
        {root + R"({"name":"a\u12G4"}]])", "invalid \\u escape"},
        {root + R"({"name":"a\ud800x"}]])", "lone high surrogate"},
        {root + R"({"name":"a\udc00"}]])", "lone low surrogate"},
        {root + "{\"name\":\"a\x01\"}]]", "control character"},
        {root + R"({"name":"a/b"}]])", "holds '/'"},
        {root + R"({"name":".."}]])", "'..'"},
        {root + R"({"name":"a\u0000"}]])", "NUL"},
        {root + R"({"asize":1}]])", "without a name"},
        {root + R"({"name":"a"}]] x)", "more after the end"},
        {root + R"({"name":"a"},7]])", "an entry"},
        {root + R"({"name":"a","x":tru}]])", "invalid literal"},
    };
    for (const TCase& test : cases) {
        std::string error;
        EXPECT_FALSE(Read(test.Text, error)) << test.Text;
        EXPECT_NE(error.find(test.Error), std::string::npos) << test.Text << "\n -> " << error;
    }
}

// An error points at the byte at fault itself, or at the first byte of the number, name or entry
// at fault, never past it.
TEST(NcduReader, ErrorsPointAtTheByteAtFault)
{
    struct TCase {
        std::string Text;
        std::string Mark; // the error is where the last of this in Text begins
    };
    const std::string root = kHeader + R"([{"name":"/r"},)";
    const std::vector<TCase> cases = {
        {"{}", "{"},
        {"[2,0,{},", "2"},
        {"[1,2,{}x", "x"},
        {root + R"({"name":"a","asize":-1}]])", "-1"},
        {root + R"({"name":"a","asize":99999999999999999999}]])", "99999999999999999999"},
        {root + R"({"name":"a","asize":1.5}]])", ".5"},
        {root + R"({"name":"a\q"}]])", "q\""},
        {root + "{\"name\":\"a\x01\"}]]", "\x01"},
        {root + R"({"name":"a/b"}]])", R"("a/b")"},
        {root + R"({"asize":1}]])", R"({"asize")"},
        {root + R"({"name":"a"}]] x)", "x"},
        {root + R"({"name":"a"},7]])", "7"},
    };
    for (const TCase& test : cases) {
        std::string error;
        EXPECT_FALSE(Read(test.Text, error)) << test.Text;
        const std::size_t at = test.Text.rfind(test.Mark);
        const std::string where = "line 1, column " + std::to_string(at + 1) + " (byte " + std::to_string(at) + "): ";
        EXPECT_EQ(error.substr(0, where.size()), where) << test.Text << "\n -> " << error;
    }
}

// Folders marked "read_error" are named by their paths, in the file's order, as many as the
// limit allows; all of them are counted.
TEST(NcduReader, NamesTheFoldersMarkedUnread)
{
    const std::string text = kHeader + R"([{"name":"/r","read_error":true},[{"name":"a","read_error":true},)" +
        R"([{"name":"b","read_error":true}]],[{"name":"c"},{"name":"f","asize":1}],)" +
        R"([{"name":"d","read_error":true}]]])";
    std::string error;
    std::optional<TImportedScan> scan = Read(text, error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->Unreadable, 4u);
    EXPECT_EQ(scan->UnreadableFolders, (std::vector<std::string>{"/r", "/r/a", "/r/a/b", "/r/d"}));
    TImportLimits limits;
    limits.UnreadableFolders = 2;
    scan = Read(text, error, 0, limits);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->Unreadable, 4u);
    EXPECT_EQ(scan->UnreadableFolders, (std::vector<std::string>{"/r", "/r/a"}));
    limits = {};
    limits.MaxUnreadableBytes = 8; // "/r" and "/r/a" fit in 8 bytes of paths, no third does
    scan = Read(text, error, 0, limits);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->UnreadableFolders, (std::vector<std::string>{"/r", "/r/a"}));
}

TEST(NcduReader, BoundsDepthAndStringLength)
{
    TImportLimits limits;
    limits.MaxDepth = 1000;
    limits.MaxString = 100;
    const auto nested = [](std::size_t aLevels) {
        std::string text = kHeader + R"([{"name":"/r"})";
        for (std::size_t i = 0; i < aLevels; ++i)
            text += R"(,[{"name":"d"})";
        text += R"(,{"name":"f","asize":1})";
        text += std::string(aLevels, ']') + "]]";
        return text;
    };
    std::string error;
    const auto deep = Read(nested(998), error, 0, limits, 4096);
    ASSERT_TRUE(deep) << error;
    EXPECT_EQ(deep->Folders.FolderCount(), 999u);
    EXPECT_FALSE(Read(nested(1000), error, 0, limits, 4096));
    EXPECT_NE(error.find("deeper than 1000 levels"), std::string::npos) << error;
    // Arrays and objects in unknown fields count too.
    EXPECT_FALSE(Read(kHeader + R"([{"name":"/r","x":)" + std::string(5000, '['), error, 0, limits, 4096));
    EXPECT_NE(error.find("deeper than 1000 levels"), std::string::npos) << error;

    EXPECT_TRUE(Read(kHeader + R"([{"name":"/)" + std::string(99, 'a') + "\"}]]", error, 0, limits));
    EXPECT_FALSE(Read(kHeader + R"([{"name":"/)" + std::string(1000000, 'a') + "\"}]]", error, 0, limits, 4096));
    EXPECT_NE(error.find("longer than 100 bytes"), std::string::npos) << error;

    // The default depth holds a tree far deeper than a recursive reader's stack would.
    const auto veryDeep = Read(nested(90000), error, 0, {}, 65536);
    ASSERT_TRUE(veryDeep) << error;
    EXPECT_EQ(veryDeep->Folders.FolderSize("/r"), 1);
}

// Random trees with few sizes, so that most files tie, and names that start one another ("a",
// "a b", "a-b", "ab": ' ' and '-' sort before the separator, 'b' after it): the kept files must be
// exactly the first of all files sorted as a scan sorts them, whatever the order of the entries.
TEST(NcduReader, KeepsTheLargestFilesOfGeneratedTrees)
{
    const std::vector<std::string> pool = {"a", "a b", "a-b", "ab", "a0", "b", "\xff", "a.b"};
    struct TFile {
        std::int64_t Size;
        std::size_t Depth;
        std::string Path;
    };
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](std::size_t aCount) {
            return std::uniform_int_distribution<std::size_t>(0, aCount - 1)(random);
        };
        std::vector<TFile> files;
        std::string text = kHeader + R"([{"name":"/r"})";
        // Depth-first by hand: each folder's entries in a random order.
        const auto fill = [&](const auto& aSelf, const std::string& aPath, std::size_t aDepth) -> void {
            std::vector<std::string> names = pool;
            std::shuffle(names.begin(), names.end(), random);
            const std::size_t folders = aDepth < 4 ? below(4) : 0;
            const std::size_t fileCount = below(4);
            std::vector<std::pair<bool, std::string>> entries; // (folder, name)
            for (std::size_t i = 0; i < folders; ++i)
                entries.emplace_back(true, names[i]);
            std::shuffle(names.begin(), names.end(), random);
            for (std::size_t i = 0; i < fileCount; ++i)
                entries.emplace_back(false, names[i]); // a file may share a folder's name
            std::shuffle(entries.begin(), entries.end(), random);
            for (const auto& [folder, name] : entries) {
                const std::string path = aPath + "/" + name;
                if (folder) {
                    text += R"(,[{"name":")" + name + "\"}";
                    aSelf(aSelf, path, aDepth + 1);
                    text += "]";
                } else {
                    const auto size = static_cast<std::int64_t>(1 + below(2));
                    text += R"(,{"name":")" + name + R"(","asize":)" + std::to_string(size) + "}";
                    files.push_back({size, aDepth, path});
                }
            }
        };
        fill(fill, "/r", 0);
        text += "]]";
        std::sort(files.begin(), files.end(), [](const TFile& a, const TFile& b) {
            return std::tie(b.Size, a.Depth, a.Path) < std::tie(a.Size, b.Depth, b.Path);
        });
        for (const std::size_t keep : {1, 2, 5, 20, 1000}) {
            TImportLimits limits;
            limits.LargestFiles = keep;
            std::string error;
            const auto scan = Read(text, error, 0, limits, 4096);
            ASSERT_TRUE(scan) << error;
            std::vector<TLargeFile> expected;
            for (std::size_t i = 0; i < std::min(keep, files.size()); ++i)
                expected.push_back({files[i].Path, files[i].Size});
            ASSERT_EQ(scan->LargestFiles, expected) << "seed " << seed << ", keep " << keep << "\n" << text;
        }
    }
}

// 99,000 folders deep, 3,000 files of one size at the bottom, each in a folder of its own: the
// cost must follow the length (a path rebuilt from the root for each file took half an hour),
// and the thousand biggest files' paths of 200 KB each stop at the limit of their bytes.
TEST(NcduReader, DeepExportCostsItsLength)
{
    constexpr std::size_t kLevels = 99000;
    constexpr std::size_t kFiles = 3000;
    std::string text = kHeader + R"([{"name":"/r"})";
    for (std::size_t i = 0; i < kLevels; ++i)
        text += R"(,[{"name":"d"})";
    for (std::size_t i = 0; i < kFiles; ++i)
        text += R"(,[{"name":"s)" + std::to_string(i) + R"("},{"name":"f","asize":7}])";
    text += std::string(kLevels, ']') + "]]";
    std::string error;
    const auto scan = Read(text, error, 0, {}, 65536);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->Folders.FolderSize("/r"), static_cast<std::int64_t>(7 * kFiles));
    std::string bottom = "/r";
    for (std::size_t i = 0; i < kLevels; ++i)
        bottom += "/d";
    EXPECT_EQ(scan->Folders.FolderSize(bottom + "/s2999"), 7);
    // In byte order: s0, s1, s10, s100, s1000, s1001, ...
    ASSERT_GE(scan->LargestFiles.size(), 4u);
    EXPECT_EQ(scan->LargestFiles[0], (TLargeFile{bottom + "/s0/f", 7}));
    EXPECT_EQ(scan->LargestFiles[3], (TLargeFile{bottom + "/s100/f", 7}));
    std::size_t bytes = 0;
    for (const TLargeFile& file : scan->LargestFiles)
        bytes += file.Path.size();
    const std::size_t budget = TImportLimits{}.MaxLargestFilesBytes;
    EXPECT_LE(bytes, budget);
    EXPECT_GT(bytes + bottom.size() + 8, budget); // the next one would not fit
}

// A stop is seen between two chunks of bytes, and also inside one chunk of many entries.
TEST(NcduReader, StopsInsideAChunk)
{
    std::string text = kHeader + R"([{"name":"/r"})";
    while (text.size() < 1000000)
        text += R"(,{"name":"a"})";
    text += "]]";
    std::atomic<bool> stop{false};
    TImportLimits limits;
    limits.Stop = &stop;
    std::size_t at = 0;
    std::size_t reads = 0;
    std::string error;
    const auto scan = ReadNcduExport(
        [&](char* aBuffer, std::size_t aSize, std::string&) -> std::ptrdiff_t {
            const std::size_t take = std::min(aSize, text.size() - at);
            std::copy_n(text.data() + at, take, aBuffer);
            at += take;
            ++reads;
            stop = true; // from now on
            return static_cast<std::ptrdiff_t>(take);
        },
        0, error, limits);
    EXPECT_FALSE(scan);
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
    EXPECT_EQ(reads, 1u); // 64 KB hold some 4,700 entries
}

// Each error at the entry that causes it: names and paths past their limits, a folder named twice
// in one folder (also when either holds nothing counted and is not kept), and a root that is no
// clean absolute path.
TEST(NcduReader, RefusesLongNamesDuplicatesAndUncleanRootsWhereTheyAre)
{
    TImportLimits small;
    small.MaxName = 100;
    small.MaxPath = 1000;
    const auto nested = [](std::size_t aLevels, const std::string& aName) {
        std::string text = kHeader + R"([{"name":"/r"})";
        for (std::size_t i = 0; i < aLevels; ++i)
            text += R"(,[{"name":")" + aName + "\"}";
        return text + R"(,{"name":"f","asize":1})" + std::string(aLevels, ']') + "]]";
    };
    const std::string root = kHeader + R"([{"name":"/r"},)";
    const std::string file = R"({"name":"f","asize":1})";
    struct TCase {
        std::string Text;
        TImportLimits Limits;
        std::string Mark;  // the error is where the last of this in Text begins ...
        std::string Error; // ... and says this; empty: no error
    };
    const std::vector<TCase> cases = {
        // 64 KB names, as a compressed file of a few bytes may hold thousands of.
        {root + R"([{"name":")" + std::string(65536, 'n') + R"("}]]])",
         {},
         "\"" + std::string(65536, 'n'),
         "a name longer than 4096 bytes"},
        {nested(1, std::string(100, 'n')), small, "", ""},
        {nested(1, std::string(101, 'n')), small, "\"" + std::string(101, 'n'), "a name longer than 100 bytes"},
        // "/r" and 9 levels of "/" and 99 bytes make 902 bytes; the tenth goes past 1000.
        {nested(9, std::string(99, 'n')), small, "", ""},
        {nested(10, std::string(99, 'n')), small, "\"" + std::string(99, 'n'),
         "a folder's path longer than 1000 bytes"},
        {root + R"([{"name":"a"},)" + file + R"(],[{"name":"a"}]]])",
         {},
         R"("a"})",
         "a second folder of the same name in one folder"},
        {root + R"([{"name":"a"}],[{"name":"a"}]]])", {}, R"("a"})", "same name"},
        {root + R"([{"name":"a"}],[{"name":"a"},)" + file + "]]]", {}, R"("a"})", "same name"},
        {root + R"([{"name":"a"},[{"name":"x"}]],[{"name":"a"}]]])", {}, R"("a"})", "same name"},
        // The same name in two folders, a file beside a folder of its name, a name used again
        // after its folder closed below another: all fine.
        {root + R"([{"name":"a"},[{"name":"x"}]],[{"name":"b"},[{"name":"x"},)" + file + "]],[{\"name\":\"x\"}]]]",
         {},
         "",
         ""},
        {root + R"([{"name":"f"}],)" + file + "]]", {}, "", ""},
        {kHeader + R"([{"name":"r"}]])", {}, R"("r")", "no absolute path"},
        {kHeader + R"([{"name":"./r"}]])", {}, R"("./r")", "no absolute path"},
        {kHeader + R"([{"name":"/a/./b"}]])", {}, R"("/a/./b")", "'.', '..' or '//'"},
        {kHeader + R"([{"name":"/a/../b"}]])", {}, R"("/a/../b")", "'.', '..' or '//'"},
        {kHeader + R"([{"name":"/a//b"}]])", {}, R"("/a//b")", "'.', '..' or '//'"},
        {kHeader + R"([{"name":"/.."}]])", {}, R"("/..")", "'.', '..' or '//'"},
        {kHeader + R"([{"name":"/a/b//"},)" + file + "]]", {}, "", ""},
        {kHeader + R"([{"name":"/"},)" + file + "]]", {}, "", ""},
    };
    for (const TCase& test : cases) {
        std::string error;
        const auto scan = Read(test.Text, error, 0, test.Limits, 4096);
        if (test.Error.empty()) {
            EXPECT_TRUE(scan) << test.Text.substr(0, 300) << "\n -> " << error;
            continue;
        }
        EXPECT_FALSE(scan) << test.Text.substr(0, 300);
        EXPECT_NE(error.find(test.Error), std::string::npos) << test.Text.substr(0, 300) << "\n -> " << error;
        // The position: the first byte of the name at fault.
        const std::size_t at = test.Text.rfind(test.Mark);
        const std::string where = "line 1, column " + std::to_string(at + 1) + " (byte " + std::to_string(at) + "): ";
        EXPECT_EQ(error.substr(0, where.size()), where) << test.Text.substr(0, 300) << "\n -> " << error;
    }
}

// Ten million folders of one name in one folder (a megabyte as gzip): refused at the second, not
// after hours of probing equal keys.
TEST(NcduReader, RefusesTheSecondOfManyEqualFoldersAtOnce)
{
    std::string text = kHeader + R"([{"name":"/r"})";
    while (text.size() < 2000000)
        text += R"(,[{"name":"same"},{"name":"f","asize":1}])";
    text += "]]";
    std::size_t handed = 0;
    std::string error;
    const auto scan = ReadNcduExport(
        [&](char* aBuffer, std::size_t aSize, std::string&) -> std::ptrdiff_t {
            const std::size_t take = std::min(aSize, text.size() - handed);
            std::copy_n(text.data() + handed, take, aBuffer);
            handed += take;
            return static_cast<std::ptrdiff_t>(take);
        },
        0, error);
    EXPECT_FALSE(scan);
    EXPECT_NE(error.find("same name"), std::string::npos) << error;
    EXPECT_LE(handed, 65536u);
}

// The tree that an export (or a history file) is rebuilt into refuses two folders of one key,
// which a look-up could not tell apart and which would make its index probe past each other.
TEST(NcduReader, FolderTreeRefusesEqualKeys)
{
    using TRecord = TFolderTree::TEntryRecord;
    std::vector<TRecord> entries = {
        {TFolderTree::kNoParent, "", 10, false}, {0, "a", 5, true}, {0, "b", 5, false}, {2, "a", 5, true}};
    EXPECT_TRUE(TFolderTree::FromEntries("/r", {}, entries));
    entries.push_back({2, "a", 1, true});
    EXPECT_FALSE(TFolderTree::FromEntries("/r", {}, entries));
    std::vector<TRecord> many(1, {TFolderTree::kNoParent, "", 1, false});
    many.resize(300000, {0, "same", 1, true});
    EXPECT_FALSE(TFolderTree::FromEntries("/r", {}, std::move(many)));
}

// No memory for what the file asks for is an error with its position, not the end of the program.
TEST(NcduReader, LackOfMemoryIsAnError)
{
    const std::string text = kHeader + R"([{"name":"/r"},{"name":"f","asize":1}]])";
    for (const bool lengthError : {false, true}) {
        std::size_t at = 0;
        std::string error;
        const auto scan = ReadNcduExport(
            [&](char* aBuffer, std::size_t aSize, std::string&) -> std::ptrdiff_t {
                if (at >= 20) {
                    if (lengthError)
                        throw std::length_error("vector");
                    throw std::bad_alloc();
                }
                const std::size_t take = std::min<std::size_t>(aSize, 10);
                std::copy_n(text.data() + at, take, aBuffer);
                at += take;
                return static_cast<std::ptrdiff_t>(take);
            },
            0, error);
        EXPECT_FALSE(scan);
        EXPECT_EQ(error, "line 1, column 21 (byte 20): not enough memory to read it");
    }
}

// An export cut short anywhere, inside a number, a word, an escape or between entries, says that
// the file ends early, never what it expected instead.
TEST(NcduReader, ACutAnywhereSaysTheFileEnds)
{
    const std::string text = R"([1,2,{"progname":"ncdu","timestamp":1700000000,"extra":[true,null,-1.5e3]},)"
                             R"([{"name":"/r","asize":4096},{"name":"caf\u00e9\ud83d\ude00","asize":123,"mtime":-5.25,)"
                             R"("notreg":false,"hlnkc":true,"ino":7,"nlink":2},[{"name":"d","read_error":true},)"
                             R"({"name":"x","excluded":"pattern","extra":{"a":[1,false]}}]]])";
    std::string error;
    ASSERT_TRUE(Read(text, error)) << error;
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        EXPECT_FALSE(Read(text.substr(0, cut), error, 0, {}, 7)) << cut;
        EXPECT_NE(error.find("): the file ends"), std::string::npos) << text.substr(0, cut) << "\n -> " << error;
    }
}

// A time no file system writes and no calendar shows (outside the years 1 to 9999, however many
// digits it has) is unknown, as a missing one is; the reading goes on and says how many there were.
TEST(NcduReader, TimesOutsideTheCalendarAreUnknown)
{
    struct TCase {
        const char* MTime;
        std::int64_t Kept; // the file's time in the record of every file
    };
    const std::vector<TCase> cases = {
        {"5", 5},
        {"-5.9", -5},
        {"253402300799", 253402300799},        // 9999-12-31 23:59:59
        {"-62135596800", -62135596800},        // 0001-01-01 00:00:00
        {"253402300800", 0},                   // the year 10000
        {"687000000000", 0},                   // the year 23740
        {"-62135596801", 0},                   // the year 0
        {"123456789012345678901234567890", 0}, // past 64 bits
    };
    for (const TCase& test : cases) {
        const std::string text = R"([1,2,{"timestamp":)" + std::string(test.MTime[0] == '-' ? "1" : test.MTime) +
            R"(},[{"name":"/r"},{"name":"f","asize":1,"mtime":)" + test.MTime + "}]]";
        std::string error;
        const auto scan = Read(text, error);
        ASSERT_TRUE(scan) << test.MTime << ": " << error;
        ASSERT_TRUE(scan->Index);
        const TWalkEntries& entries = scan->Index->Entries();
        std::vector<std::int64_t> times;
        entries.VisitFolder(0, [&](TEntryPlace aPlace) { times.push_back(entries.Entry(aPlace).Modified); });
        EXPECT_EQ(times, std::vector<std::int64_t>{test.Kept}) << test.MTime;
        const bool unknown = test.Kept == 0;
        const bool headerUnknown = unknown && test.MTime[0] != '-';
        EXPECT_EQ(scan->Timestamp, headerUnknown ? 0 : test.MTime[0] == '-' ? 1 : test.Kept) << test.MTime;
        EXPECT_EQ(scan->UnknownTimes, (unknown ? 1u : 0u) + (headerUnknown ? 1u : 0u)) << test.MTime;
        const std::vector<std::string> notes = ImportedScanNotes(*scan);
        EXPECT_EQ(notes.size(), unknown ? 1u : 0u) << test.MTime;
        if (unknown) {
            EXPECT_NE(notes[0].find("outside the years 1 to 9999 and "), std::string::npos) << notes[0];
        }
    }
}

// Sizes that add up past the largest total stop there, and the reader is told so.
TEST(NcduReader, ASaturatedTotalIsNoted)
{
    const std::string text = kHeader + R"([{"name":"/r"},{"name":"a","asize":9223372036854775807},)" +
        R"([{"name":"d"},{"name":"b","asize":9223372036854775807}]]])";
    std::string error;
    const auto scan = Read(text, error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->Folders.FolderSize("/r"), INT64_MAX);
    EXPECT_TRUE(scan->Folders.Saturated());
    const std::vector<std::string> notes = ImportedScanNotes(*scan);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("the largest total that can be counted"), std::string::npos) << notes[0];
    EXPECT_TRUE(ImportedScanNotes(*Read(kHeader + R"([{"name":"/r"},{"name":"a","asize":1}]])", error)).empty());
}

// Many sub-folders in one folder (their names then go through a hash table): a name again is
// found wherever it stands, a name used in other folders is not, and what closed is forgotten.
TEST(NcduReader, FindsAFolderNamedTwiceAmongMany)
{
    const auto folders = [](std::size_t aCount, const std::string& aInside) {
        std::string text;
        for (std::size_t i = 0; i < aCount; ++i)
            text += R"(,[{"name":"d)" + std::to_string(i) + "\"}" + aInside + "]";
        return text;
    };
    const std::string root = kHeader + R"([{"name":"/r"})";
    const std::string file = R"(,{"name":"f","asize":1})";
    std::string error;
    // 300 folders of 40 sub-folders each, all of one set of names; then one of the 300 again.
    const auto nested = Read(root + folders(300, folders(40, file)) + "]]", error, 0, {}, 4096);
    ASSERT_TRUE(nested) << error;
    EXPECT_EQ(nested->Folders.FolderSize("/r/d299/d39"), 1);
    EXPECT_EQ(nested->Folders.FolderSize("/r"), 300 * 40);
    for (const std::size_t again : {0, 7, 8, 150, 4999}) {
        const std::string text = root + folders(5000, "") + R"(,[{"name":"d)" + std::to_string(again) + "\"}]]]";
        EXPECT_FALSE(Read(text, error, 0, {}, 4096)) << again;
        const std::size_t at = text.rfind("\"d");
        EXPECT_EQ(error,
                  "line 1, column " + std::to_string(at + 1) + " (byte " + std::to_string(at) +
                      "): a second folder of the same name in one folder");
    }
}

// Folders count towards the cap of the record of every file as its entries do; a bound on memory
// gives that record up first, and refuses an export whose totals alone need more.
TEST(NcduReader, KeepsWithinItsCapsAndItsMemory)
{
    std::string text = kHeader + R"([{"name":"/r"})";
    for (int i = 0; i < 20000; ++i)
        text += R"(,[{"name":"folder)" + std::to_string(i) + R"("},{"name":"f","asize":1}])";
    text += "]]";
    struct TCase {
        std::uint64_t KeptEntries;
        std::optional<std::uint64_t> Memory;
        bool Read;
        bool Index;
    };
    const std::vector<TCase> cases = {
        {40001, std::nullopt, true, true},                                  // 20,001 folders and 20,000 files
        {40000, std::nullopt, true, false},                                 // one too many
        {40001, 8u << 20, true, true},      {40001, 4u << 20, true, false}, // the totals alone fit
        {40001, 1u << 20, false, false},
    };
    for (const TCase& test : cases) {
        TImportLimits limits;
        limits.MaxKeptEntries = test.KeptEntries;
        limits.MaxMemory = test.Memory;
        std::string error;
        const auto scan = Read(text, error, 0, limits, 65536);
        SCOPED_TRACE(test.KeptEntries);
        SCOPED_TRACE(test.Memory.value_or(0));
        ASSERT_EQ(static_cast<bool>(scan), test.Read) << error;
        if (!scan) {
            EXPECT_EQ(error.rfind("too large to read here: it needs more than 1 MB of memory", 0), 0u) << error;
            continue;
        }
        EXPECT_EQ(scan->Folders.FolderSize("/r"), 20000);
        EXPECT_EQ(static_cast<bool>(scan->Index), test.Index);
        if (test.Memory) {
            EXPECT_LE(scan->PeakBytes, *test.Memory);
        }
        // What it held is a few times the export, not more.
        EXPECT_LE(scan->PeakBytes, 6 * text.size());
    }
}
