// SPDX-License-Identifier: GPL-3.0-or-later
// Reading exports: the counting rules of a scan, and errors with their position for what is no
// export, is cut short or goes past the limits.
#include "exchange/NcduReader.h"
#include "exchange/NcduWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

TEST(NcduReader, KeepsTheLargestFilesAsAScanDoes)
{
    // Equal sizes rank by their paths' bytes; uncounted files (links, under the limit) never rank.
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
        {3, {{"/big", 20}, {"/d/b", 9}, {"/d/e/c", 9}}},
        {10, {{"/big", 20}, {"/d/b", 9}, {"/d/e/c", 9}, {"/z", 9}, {"/a", 5}}},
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
        {"", "line 1, column 1 (byte 0): the file ends early"},
        {"{}", "no JSON export"},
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
