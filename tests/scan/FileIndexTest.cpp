// SPDX-License-Identifier: GPL-3.0-or-later
// The index of every entry a scan met, against an independent walk of the same tree (lstat on
// every path, one thread): names that are not UTF-8, hard links, sparse files, links, special
// files, a very large folder whose files the threads size in shares, a deep chain, and a folder
// that cannot be read.
#include "engine/scan/FileIndex.h"
#include "engine/scan/Scanner.h"
#include "scan/TempTree.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using scantest::MakeFile;

namespace {

// What the index and the reference agree on, by path below the start.
struct TFacts {
    std::int64_t Size = 0;
    std::int64_t Allocated = 0;
    std::int64_t Modified = 0;
    TEntryKind Kind = TEntryKind::ekFile;
    std::uint32_t Names = 1;
    std::uint64_t Inode = 0;
    bool operator==(const TFacts&) const = default;
};
using TEntries = std::map<std::string, TFacts>;

std::ostream& operator<<(std::ostream& aOut, const TFacts& aFacts)
{
    return aOut << "{size " << aFacts.Size << ", space " << aFacts.Allocated << ", time " << aFacts.Modified
                << ", kind " << static_cast<int>(aFacts.Kind) << ", names " << aFacts.Names << "}";
}

// The reference: every entry below aPath that is not a folder, with lstat's facts.
void ReferenceWalk(const std::string& aPath, const std::string& aBelow, TEntries& aOut)
{
    const int dir = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    for (const std::string& name : ListNames(dir)) {
        struct stat st {};
        const std::string below = aBelow.empty() ? name : aBelow + "/" + name;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            aOut[below] = {.Kind = TEntryKind::ekUnexamined};
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            ReferenceWalk(aPath + "/" + name, below, aOut);
            continue;
        }
        TFacts facts{.Modified = st.st_mtim.tv_sec};
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            facts.Size = st.st_size;
            facts.Allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
        }
        facts.Kind =
            S_ISREG(st.st_mode) ? TEntryKind::ekFile : (S_ISLNK(st.st_mode) ? TEntryKind::ekLink : TEntryKind::ekOther);
        if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
            facts.Names = static_cast<std::uint32_t>(st.st_nlink);
            facts.Inode = st.st_ino;
        }
        aOut[below] = facts;
    }
    ::close(dir);
}

TEntries IndexedEntries(const TFileIndex& aIndex)
{
    TEntries entries;
    for (std::size_t folder = 0; folder < aIndex.FolderCount(); ++folder) {
        const std::string path = aIndex.PathBelowStart(folder);
        aIndex.Entries().VisitFolder(folder, [&](TEntryPlace aPlace) {
            const TWalkEntry entry = aIndex.Entries().Entry(aPlace);
            const std::string below = path.empty() ? std::string(entry.Name) : path + "/" + std::string(entry.Name);
            EXPECT_FALSE(entries.contains(below)) << "twice: " << below;
            entries[below] = {entry.Size, entry.Allocated, entry.Modified, entry.Kind, entry.Names, entry.Inode};
        });
    }
    return entries;
}

std::shared_ptr<const TFileIndex> IndexOf(const std::string& aPath)
{
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, 0);
    EXPECT_TRUE(scanner->Wait());
    return scanner->Files();
}

void MakeTree(const TTempFolder& aTemp)
{
    MakeFile(aTemp.Fd(), "a/plain", 1234);
    MakeFile(aTemp.Fd(), std::string("a/not-utf8-\xff\xfe"), 7);
    MakeFile(aTemp.Fd(), "a/empty", 0);
    ASSERT_EQ(::linkat(aTemp.Fd(), "a/plain", aTemp.Fd(), "linked", 0), 0);
    ASSERT_EQ(::symlinkat("../decoy", aTemp.Fd(), "a/link"), 0);
    ASSERT_EQ(::mkfifoat(aTemp.Fd(), "a/fifo", 0600), 0);
    // Sparse: a length of 64 MiB over a few blocks; a time before 1970 and one after 2106.
    const int sparse = ::openat(aTemp.Fd(), "a/sparse", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(sparse, 0);
    ASSERT_EQ(::ftruncate(sparse, std::int64_t{64} << 20), 0);
    ASSERT_EQ(::pwrite(sparse, "x", 1, 4096 * 7), 1);
    ::close(sparse);
    MakeFile(aTemp.Fd(), "old", 3);
    MakeFile(aTemp.Fd(), "future", 3);
    const timespec old[2] = {{0, UTIME_OMIT}, {-86400 * 400, 0}};
    const timespec future[2] = {{0, UTIME_OMIT}, {std::int64_t{5} << 32, 0}};
    ASSERT_EQ(::utimensat(aTemp.Fd(), "old", old, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::utimensat(aTemp.Fd(), "future", future, AT_SYMLINK_NOFOLLOW), 0);
    // A folder listed in several reads, its files sized in shares.
    for (int i = 0; i < 6000; ++i)
        MakeFile(aTemp.Fd(), "wide/file-with-a-longer-name-" + std::to_string(i), i % 5000);
    std::string deep = "deep";
    for (int i = 0; i < 200; ++i)
        deep += "/d";
    MakeFile(aTemp.Fd(), deep + "/bottom", 5);
    MakeFile(aTemp.Fd(), "decoy/kept", 1);
}

} // namespace

TEST(FileIndex, EveryEntryAsAnIndependentWalkSeesIt)
{
    TTempFolder temp;
    MakeTree(temp);
    TEntries expected;
    ReferenceWalk(temp.Path(), "", expected);
    const std::shared_ptr<const TFileIndex> index = IndexOf(temp.Path());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->StartKey(), temp.Path());
    EXPECT_EQ(index->EntryCount(), expected.size());
    const TEntries found = IndexedEntries(*index);
    EXPECT_EQ(found.size(), expected.size());
    for (const auto& [path, facts] : expected) {
        const auto it = found.find(path);
        if (it == found.end())
            ADD_FAILURE() << "missing: " << path;
        else
            EXPECT_EQ(it->second, facts) << path;
    }
    EXPECT_EQ(found.at("a/plain").Names, 2u);
    EXPECT_EQ(found.at("a/sparse").Size, std::int64_t{64} << 20);
    EXPECT_LT(found.at("a/sparse").Allocated, std::int64_t{1} << 20);
    // Folders: each after the one that holds it, keyed as the scan keys them.
    ASSERT_GT(index->FolderCount(), 200u);
    for (std::size_t folder = 1; folder < index->FolderCount(); ++folder)
        ASSERT_LT(index->Parent(folder), folder);
    EXPECT_EQ(index->FolderKey(0), temp.Path());
    EXPECT_EQ(index->State(0), TFolderState::fsListed);
    // Found by key, the way back to the key and the sub-folders in listing order agreeing.
    for (const std::string below : {"a", "wide", "deep/d/d", "decoy"}) {
        const auto folder = index->FindFolder(temp / below);
        ASSERT_TRUE(folder.has_value()) << below;
        EXPECT_EQ(index->FolderKey(*folder), temp / below);
        const auto subFolders = index->SubFolders(index->Parent(*folder));
        EXPECT_EQ(std::count(subFolders.begin(), subFolders.end(), *folder), 1);
    }
    EXPECT_EQ(index->FindFolder(temp.Path()), 0u);
    for (const std::string& other :
         {temp / "missing", temp / "a/plain", temp / "a/", temp.Path() + "x", std::string("/")})
        EXPECT_FALSE(index->FindFolder(other).has_value()) << other;
    EXPECT_EQ(index->SubFolders(0).size(), 4u); // a, wide, deep, decoy
}

TEST(FileIndex, UnreadableFoldersAndEntriesAreMarked)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "closed/inside", 10);
    MakeFile(temp.Fd(), "unsearchable/seen", 10);
    MakeFile(temp.Fd(), "open/file", 10);
    ASSERT_EQ(::fchmodat(temp.Fd(), "closed", 0, 0), 0);
    ASSERT_EQ(::fchmodat(temp.Fd(), "unsearchable", 0444, 0), 0);
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        const std::shared_ptr<const TFileIndex> index = IndexOf(temp.Path());
        ASSERT_NE(index, nullptr);
        std::map<std::string, TFolderState> states;
        for (std::size_t folder = 1; folder < index->FolderCount(); ++folder)
            states[index->PathBelowStart(folder)] = index->State(folder);
        EXPECT_EQ(states.at("closed"), TFolderState::fsNotOpened);
        EXPECT_EQ(states.at("unsearchable"), TFolderState::fsListed);
        const TEntries found = IndexedEntries(*index);
        EXPECT_EQ(found.at("open/file").Size, 10);
        EXPECT_FALSE(found.contains("closed/inside"));
        // Listed, but its facts cannot be read without search permission.
        EXPECT_EQ(found.at("unsearchable/seen").Kind, TEntryKind::ekUnexamined);
    })) << "the check as an unprivileged user failed";
    ::fchmodat(temp.Fd(), "closed", 0755, 0);
    ::fchmodat(temp.Fd(), "unsearchable", 0755, 0);
}

TEST(EntryBlock, ValuesThatDoNotFitTheirColumnsComeBackWhole)
{
    TEntryBlock block;
    const TWalkEntry entries[] = {
        {.Name = "small", .Size = 10, .Allocated = 4096, .Modified = 1'700'000'000},
        {.Name = "", .Size = 0, .Allocated = 0, .Modified = 0, .Kind = TEntryKind::ekOther},
        {.Name = "huge", .Size = std::int64_t{1} << 40, .Allocated = (std::int64_t{1} << 42) + 512, .Modified = -5},
        {.Name = "odd", .Size = 0xFFFFFFFF, .Allocated = 1000, .Modified = std::int64_t{1} << 33},
        {.Name = "linked", .Size = 1, .Allocated = 512, .Modified = 1, .Names = 3, .Inode = 99},
        {.Name = "link", .Size = 7, .Kind = TEntryKind::ekLink},
    };
    for (const TWalkEntry& entry : entries)
        block.Add(entry);
    while (!block.Full())
        block.Add({.Name = "x", .Size = 1});
    block.Seal();
    // As kept, and as read back from the bytes a scratch file holds.
    std::string bytes;
    block.Save(bytes);
    const std::unique_ptr<TEntryBlock> loaded = TEntryBlock::Load(bytes);
    ASSERT_NE(loaded, nullptr);
    for (const TEntryBlock* kept : {&block, loaded.get()}) {
        for (std::uint32_t at = 0; at < std::size(entries); ++at)
            EXPECT_EQ(kept->Entry(at), entries[at]) << at;
        EXPECT_EQ(kept->Entry(TEntryBlock::kCapacity - 1).Name, "x");
    }
    // Bytes cut short or with more after them are refused, not read past.
    for (const std::size_t length : {std::size_t{0}, std::size_t{3}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(TEntryBlock::Load(std::string_view(bytes).substr(0, length)), nullptr) << length;
    EXPECT_EQ(TEntryBlock::Load(bytes + "!"), nullptr);
}

namespace {

// du's total of every folder below aPath, in bytes of space (du -B1 -x), keyed as the scan keys.
std::map<std::string, std::int64_t> DuTotals(const std::string& aPath)
{
    std::map<std::string, std::int64_t> totals;
    FILE* du = ::popen(("du -B1 -x -0 '" + aPath + "'").c_str(), "r");
    if (!du)
        return totals;
    std::string record;
    for (int c = 0; (c = std::fgetc(du)) != EOF;) {
        if (c != '\0') {
            record += static_cast<char>(c);
            continue;
        }
        const std::size_t tab = record.find('\t');
        totals[record.substr(tab + 1)] = std::stoll(record.substr(0, tab));
        record.clear();
    }
    ::pclose(du);
    return totals;
}

} // namespace

TEST(DiskUsage, TotalsAreDusWithHardLinksOnce)
{
    if (std::system("du --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "du is missing";
    TTempFolder temp;
    MakeTree(temp);
    // A second name in another folder: du and the scan may meet either name first, so only the
    // folders above both agree on where it counts.
    ASSERT_EQ(::linkat(temp.Fd(), "a/plain", temp.Fd(), "deep/again", 0), 0);
    WriteFile(temp / "dense", std::string(20000, 'd'));
    const std::shared_ptr<TScanner> measuring = TScanner::Create();
    measuring->MeasureDiskUsage();
    measuring->Scan(temp.Path(), 0);
    ASSERT_TRUE(measuring->Wait());
    // The same scan made by length and weighed again afterwards (the results screen's switch).
    const std::shared_ptr<TScanner> byLength = TScanner::Create();
    byLength->Scan(temp.Path(), 0);
    ASSERT_TRUE(byLength->Wait());
    const std::shared_ptr<const TScanner> weighed = byLength->ByDiskUsage();
    ASSERT_NE(weighed, nullptr);
    EXPECT_TRUE(weighed->MeasuresDiskUsage());
    EXPECT_EQ(weighed->ByDiskUsage(), weighed);
    EXPECT_FALSE(byLength->MeasuresDiskUsage());
    const std::map<std::string, std::int64_t> du = DuTotals(temp.Path());
    ASSERT_FALSE(du.empty());
    for (const TScanner* scanner : {static_cast<const TScanner*>(measuring.get()), weighed.get()}) {
        std::size_t compared = 0;
        for (const auto& [key, total] : du) {
            if (key.starts_with(temp / "deep") || key == temp / "a")
                continue; // one of the two names of the linked file
            EXPECT_EQ(scanner->FolderSize(key), total) << key;
            ++compared;
        }
        EXPECT_GE(compared, 3u);
        EXPECT_EQ(scanner->FolderSize(temp.Path()), du.at(temp.Path()));
        // Files rank by the space they take: the written one first, the long sparse one after it.
        ASSERT_FALSE(scanner->LargestFiles().empty());
        EXPECT_EQ(scanner->LargestFiles().front().Path, temp / "dense");
        for (const TLargeFile& file : scanner->LargestFiles()) {
            struct stat st {};
            ASSERT_EQ(::lstat(file.Path.c_str(), &st), 0) << file.Path;
            EXPECT_EQ(file.Size, st.st_blocks * 512) << file.Path;
        }
    }
    EXPECT_NE(byLength->FolderSize(temp.Path()), du.at(temp.Path())); // the sparse file's length
    EXPECT_EQ(weighed->Files(), byLength->Files());
}

TEST(FileIndex, ARefreshPutsTheFolderWalkedAgainIn)
{
    TTempFolder temp;
    MakeTree(temp);
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(temp.Path(), 0);
    ASSERT_TRUE(scanner->Wait());
    // Inside the folder: a file and a folder more, a file gone; outside it nothing changes.
    MakeFile(temp.Fd(), "a/new/inner/f", 77);
    MakeFile(temp.Fd(), "a/added", 5);
    ASSERT_EQ(::unlinkat(temp.Fd(), "a/empty", 0), 0);
    const std::shared_ptr<TScanner> refreshed = scanner->Refresh(temp / "a");
    ASSERT_NE(refreshed, nullptr);
    ASSERT_TRUE(refreshed->Wait());
    ASSERT_NE(refreshed->Files(), nullptr);
    TEntries expected;
    ReferenceWalk(temp.Path(), "", expected);
    EXPECT_EQ(IndexedEntries(*refreshed->Files()), expected);
    const auto inner = refreshed->Files()->FindFolder(temp / "a/new/inner");
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(refreshed->Files()->FolderKey(*inner), temp / "a/new/inner");
    EXPECT_TRUE(refreshed->Files()->FindFolder(temp / "deep/d/d").has_value());
    EXPECT_EQ(refreshed->Files()->EntryCount(), expected.size());
    EXPECT_EQ(IndexedEntries(*scanner->Files()).count(temp.Path().substr(0, 0) + "a/added"), 0u) << "the scan stays";

    // The folder gone: its entries and folders leave the index.
    RemoveContents(temp.Fd());
    MakeFile(temp.Fd(), "kept", 1);
    const std::shared_ptr<TScanner> gone = refreshed->Refresh(temp / "a");
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(gone->Wait());
    const TEntries left = IndexedEntries(*gone->Files());
    for (const auto& [path, facts] : left)
        EXPECT_FALSE(path.starts_with("a/")) << path;
    EXPECT_FALSE(gone->Files()->FindFolder(temp / "a/new").has_value());
}
