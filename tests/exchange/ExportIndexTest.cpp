// SPDX-License-Identifier: GPL-3.0-or-later
// The export written from a scan's index, entry for entry against the export that walks the disk
// on its own (order within a folder aside): names that are not UTF-8, hard links, sparse files,
// links, special files, a wide folder, a deep chain, a folder that cannot be read, another mount.
#include "engine/exchange/ExportIndex.h"
#include "engine/exchange/NcduReader.h"
#include "engine/scan/Scanner.h"
#include "exchange/ReferenceExport.h"
#include "scan/TempTree.h"
#include "support/ScanIndex.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using scantest::MakeFile;

namespace {

// Every item of an export as "path<TAB>its fields", path built from the escaped names (so the
// same bytes give the same path), counted: a multiset that ignores the order within a folder.
using TItems = std::map<std::string, int>;

// The fields of one item object without its name, and its name, as written.
void SplitItem(const std::string& aObject, std::string& aName, std::string& aFields)
{
    const std::size_t start = aObject.find("\"name\":\"") + 8;
    std::size_t end = start;
    while (aObject[end] != '"')
        end += aObject[end] == '\\' ? 2 : 1;
    aName = aObject.substr(start, end - start);
    aFields = aObject.substr(end + 1);
}

TItems ItemsOf(const std::string& aJson)
{
    TItems items;
    std::vector<std::string> path;
    const std::size_t header = aJson.find('}');
    bool folderItem = false;
    for (std::size_t i = header + 1; i < aJson.size(); ++i) {
        const char c = aJson[i];
        if (c == '[') {
            folderItem = true;
        } else if (c == ']') {
            if (!path.empty())
                path.pop_back();
        } else if (c == '{') {
            std::size_t end = i;
            for (bool quoted = false; quoted || aJson[end] != '}'; ++end) {
                if (aJson[end] == '\\')
                    ++end;
                else if (aJson[end] == '"')
                    quoted = !quoted;
            }
            std::string name;
            std::string fields;
            SplitItem(aJson.substr(i, end - i + 1), name, fields);
            std::string full;
            for (const std::string& part : path)
                full += part + "/";
            ++items[full + name + "\t" + (folderItem ? "folder" : "file") + fields];
            if (folderItem)
                path.push_back(name);
            folderItem = false;
            i = end;
        }
    }
    return items;
}

// What a writer writes, as text.
template <typename TWrite>
std::string Written(TWrite aWrite)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    TNcduWriter writer(out.get());
    writer.Begin("test", "1", 0);
    EXPECT_TRUE(aWrite(writer));
    EXPECT_TRUE(writer.Finish());
    std::rewind(out.get());
    std::string text;
    char buffer[65536];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, out.get())) > 0;)
        text.append(buffer, got);
    return text;
}

std::string WalkerExport(const std::string& aPath)
{
    return Written([&](TNcduWriter& aWriter) {
        TExportCounts counts;
        std::string error;
        return ReferenceExport(aPath, aWriter, counts, error);
    });
}

std::string IndexExport(const std::string& aPath, TExportCounts& aCounts, const TEntrySpillRule& aSpill = {},
                        bool aSpilled = false)
{
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SpillFiles(aSpill);
    scanner->Scan(aPath, 0);
    EXPECT_TRUE(scanner->Wait());
    EXPECT_NE(scanner->Files(), nullptr);
    if (!scanner->Files())
        return {};
    EXPECT_EQ(scanner->Files()->Entries().Spilled(), aSpilled);
    return Written([&](TNcduWriter& aWriter) { return ExportIndex(*scanner->Files(), aWriter, aCounts); });
}

void MakeTree(const TTempFolder& aTemp)
{
    MakeFile(aTemp.Fd(), "a/plain", 1234);
    MakeFile(aTemp.Fd(), std::string("a/not-utf8-\xff\"q\\\n"), 7);
    ASSERT_EQ(::linkat(aTemp.Fd(), "a/plain", aTemp.Fd(), "linked", 0), 0);
    ASSERT_EQ(::symlinkat("../decoy", aTemp.Fd(), "a/link"), 0);
    ASSERT_EQ(::mkfifoat(aTemp.Fd(), "a/fifo", 0600), 0);
    WriteFile(aTemp / "dense", std::string(20000, 'd'));
    MakeFile(aTemp.Fd(), "empty-folder/.keep", 0);
    ASSERT_EQ(::unlinkat(aTemp.Fd(), "empty-folder/.keep", 0), 0);
    for (int i = 0; i < 5000; ++i)
        MakeFile(aTemp.Fd(), "wide/file-with-a-longer-name-" + std::to_string(i), i);
    std::string deep = "deep";
    for (int i = 0; i < 100; ++i)
        deep += "/d";
    MakeFile(aTemp.Fd(), deep + "/bottom", 5);
    MakeFile(aTemp.Fd(), "decoy/kept", 1);
}

} // namespace

TEST(ExportIndex, EveryEntryAsTheWalkingExportWritesIt)
{
    TTempFolder temp;
    MakeTree(temp);
    TExportCounts counts;
    const TItems fromIndex = ItemsOf(IndexExport(temp.Path(), counts));
    const TItems fromWalk = ItemsOf(WalkerExport(temp.Path()));
    ASSERT_GT(fromWalk.size(), 5100u);
    EXPECT_EQ(fromIndex.size(), fromWalk.size());
    for (const auto& [item, times] : fromWalk)
        EXPECT_EQ(fromIndex.contains(item) ? fromIndex.at(item) : 0, times) << item;
    for (const auto& [item, times] : fromIndex)
        EXPECT_TRUE(fromWalk.contains(item)) << "only in the index's export: " << item;
    EXPECT_EQ(counts.Files, 5000u + 8u);
    EXPECT_EQ(counts.Folders, 1u + 4u + 100u + 1u); // start, a, empty-folder, wide, decoy, deep chain
}

// A tree whose record does not fit in memory: the walk writes its full blocks to a scratch file
// that no name leads to, and the export reads them back; the export is the same.
TEST(ExportIndex, ARecordKeptInAScratchFileGivesTheSameExport)
{
    TTempFolder temp;
    MakeTree(temp);
    TTempFolder scratch;
    TExportCounts inMemory;
    const TItems expected = ItemsOf(IndexExport(temp.Path(), inMemory));
    TExportCounts spilled;
    const TItems fromScratch =
        ItemsOf(IndexExport(temp.Path(), spilled, {.MemoryBudget = 0, .Folder = scratch.Path()}, true));
    EXPECT_EQ(fromScratch, expected);
    EXPECT_EQ(spilled.Files, inMemory.Files);
    EXPECT_EQ(spilled.Folders, inMemory.Folders);
    EXPECT_EQ(::rmdir(scratch.Path().c_str()), 0) << "the scratch file was left behind";
    // No room for a scratch file: the record stays in memory, whole, and says why.
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SpillFiles({.MemoryBudget = 0, .Folder = scratch / "no-such-folder"});
    scanner->Scan(temp.Path(), 0);
    ASSERT_TRUE(scanner->Wait());
    EXPECT_FALSE(scanner->Files()->Entries().Spilled());
    EXPECT_NE(scanner->Files()->Entries().SpillFailure().find("No such file"), std::string::npos);
    EXPECT_EQ(ItemsOf(Written([&](TNcduWriter& aWriter) {
                  TExportCounts counts;
                  return ExportIndex(*scanner->Files(), aWriter, counts);
              })),
              expected);
}

TEST(ExportIndex, AFolderThatCannotBeOpenedIsMarked)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "closed/inside", 10);
    MakeFile(temp.Fd(), "open/file", 10);
    ASSERT_EQ(::fchmodat(temp.Fd(), "closed", 0, 0), 0);
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        TExportCounts counts;
        const TItems items = ItemsOf(IndexExport(temp.Path(), counts));
        bool marked = false;
        for (const auto& [item, times] : items) {
            EXPECT_EQ(item.find("closed/inside"), std::string::npos);
            marked |= item.find("/closed\tfolder") != std::string::npos &&
                item.find("\"read_error\":true") != std::string::npos;
        }
        EXPECT_TRUE(marked);
        EXPECT_EQ(counts.Unreadable, 1u);
    })) << "the check as an unprivileged user failed";
    ::fchmodat(temp.Fd(), "closed", 0755, 0);
}

TEST(ExportIndex, ProgressThatSaysStopEndsIt)
{
    TTempFolder temp;
    MakeTree(temp);
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(temp.Path(), 0);
    ASSERT_TRUE(scanner->Wait());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    TNcduWriter writer(out.get());
    writer.Begin("test", "1", 0);
    TExportCounts counts;
    int calls = 0;
    EXPECT_FALSE(
        ExportIndex(*scanner->Files(), writer, counts, [&calls](const TExportCounts&) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_LT(counts.Files, 5000u);
}

// A saved scan read back keeps its record of every file: the same folders and entries, with
// their sizes, space, times and hard links (links and special files are one kind in the file).
TEST(ExportIndex, ReadBackGivesTheSameRecord)
{
    TTempFolder temp;
    MakeTree(temp);
    const std::shared_ptr<const TFileIndex> index = IndexOfScan(temp.Path());
    ASSERT_NE(index, nullptr);
    TExportCounts counts;
    const std::string text = Written([&](TNcduWriter& aWriter) { return ExportIndex(*index, aWriter, counts); });
    std::size_t at = 0;
    const TReadBytes read = [&](char* aBuffer, std::size_t aSize, std::string&) {
        const std::size_t taken = std::min(aSize, text.size() - at);
        std::copy_n(text.data() + at, taken, aBuffer);
        at += taken;
        return static_cast<std::ptrdiff_t>(taken);
    };
    std::string error;
    const std::optional<TImportedScan> scan = ReadNcduExport(read, 0, error);
    ASSERT_TRUE(scan) << error;
    ASSERT_NE(scan->Index, nullptr);
    const auto entries = [](const TFileIndex& aIndex) {
        std::map<std::string, TWalkEntry> all;
        for (std::size_t folder = 0; folder < aIndex.FolderCount(); ++folder)
            aIndex.Entries().VisitFolder(folder, [&](TEntryPlace aPlace) {
                TWalkEntry entry = aIndex.Entries().Entry(aPlace);
                if (entry.Kind == TEntryKind::ekOther)
                    entry.Kind = TEntryKind::ekLink; // one kind in the file
                all[aIndex.FolderKey(folder) + "/" + std::string(entry.Name)] = entry;
            });
        return all;
    };
    const auto written = entries(*index);
    const auto readBack = entries(*scan->Index);
    ASSERT_EQ(readBack.size(), written.size());
    for (const auto& [path, entry] : written) {
        SCOPED_TRACE(path);
        const TWalkEntry& back = readBack.at(path);
        EXPECT_EQ(back.Size, entry.Kind == TEntryKind::ekLink ? back.Size : entry.Size);
        EXPECT_EQ(back.Allocated, entry.Allocated);
        EXPECT_EQ(back.Modified, entry.Modified);
        EXPECT_EQ(back.Names, entry.Names);
        EXPECT_EQ(back.Inode, entry.Inode);
    }
    EXPECT_EQ(scan->Index->FolderCount(), index->FolderCount());
    EXPECT_TRUE(scan->Index->FindFolder(temp / "deep/d/d/d").has_value());
    // Past the bound of entries kept, the totals are read on without the record.
    TImportLimits limits;
    limits.MaxKeptEntries = 100;
    at = 0;
    const std::optional<TImportedScan> bounded = ReadNcduExport(read, 0, error, limits);
    ASSERT_TRUE(bounded) << error;
    EXPECT_EQ(bounded->Index, nullptr);
    EXPECT_EQ(bounded->Folders.FolderSize(temp.Path()), scan->Folders.FolderSize(temp.Path()));
}

// What a scan's rules left out is written as ncdu writes what its --exclude and --exclude-caches
// leave out, and read back into the same marks: folders not entered, files that count nothing.
TEST(ExportIndex, WhatTheRulesLeftOutReadsBackLeftOut)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "src/a.c", 100);
    MakeFile(temp.Fd(), "src/a.o", 200);
    MakeFile(temp.Fd(), "web/node_modules/x/y", 300);
    MakeFile(temp.Fd(), "cache/blob", 400);
    WriteFile(temp / "cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55");
    MakeFile(temp.Fd(), ".hidden/z", 500);
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SetRules(TScanRules({{TScanRuleKind::rkPattern, "*.o", true},
                                  {TScanRuleKind::rkPattern, "node_modules", true},
                                  {TScanRuleKind::rkCacheTag, {}, true},
                                  {TScanRuleKind::rkHidden, {}, true}}));
    scanner->Scan(temp.Path(), 0);
    ASSERT_TRUE(scanner->Wait());
    TExportCounts counts;
    const std::string text =
        Written([&](TNcduWriter& aWriter) { return ExportIndex(*scanner->Files(), aWriter, counts); });
    EXPECT_EQ(counts.Excluded, 4u);
    EXPECT_NE(text.find(R"({"name":"a.o","excluded":"pattern"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"([{"name":"cache","excluded":"pattern"}])"), std::string::npos) << text;

    std::size_t at = 0;
    const TReadBytes read = [&](char* aBuffer, std::size_t aSize, std::string&) {
        const std::size_t taken = std::min(aSize, text.size() - at);
        std::copy_n(text.data() + at, taken, aBuffer);
        at += taken;
        return static_cast<std::ptrdiff_t>(taken);
    };
    std::string error;
    const std::optional<TImportedScan> scan = ReadNcduExport(read, 0, error);
    ASSERT_TRUE(scan && scan->Index) << error;
    EXPECT_EQ(scan->Folders.FolderSize(temp.Path()), 100);
    EXPECT_EQ(scan->Excluded, 4u);
    const TFileIndex& back = *scan->Index;
    for (const char* folder : {"web/node_modules", "cache", ".hidden"})
        EXPECT_EQ(back.State(*back.FindFolder(temp / folder)), TFolderState::fsExcluded) << folder;
    const std::size_t src = *back.FindFolder(temp / "src");
    EXPECT_TRUE(back.LeavesOut(src));
    std::map<std::string, TEntryKind> kinds;
    back.Entries().VisitFolder(src, [&](TEntryPlace aPlace) {
        const TWalkEntry entry = back.Entries().Entry(aPlace);
        kinds[std::string(entry.Name)] = entry.Kind;
    });
    EXPECT_EQ(kinds, (std::map<std::string, TEntryKind>{{"a.c", TEntryKind::ekFile}, {"a.o", TEntryKind::ekExcluded}}));
}
