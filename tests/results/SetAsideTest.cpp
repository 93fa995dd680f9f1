// SPDX-License-Identifier: GPL-3.0-or-later
// The views of types and ages without the collected items: each answer equals the answer for the
// same tree with those items deleted, by length and by space on the drive.
#include "engine/results/SetAside.h"
#include "scan/TempTree.h"
#include "support/ScanIndex.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

// Rows compared by what they count (found by argument-dependent lookup, so at global scope).
static bool operator==(const TTypeRow& a, const TTypeRow& b)
{
    return a.Extension == b.Extension && a.Files == b.Files && a.Bytes == b.Bytes;
}
static bool operator==(const TAgeRow& a, const TAgeRow& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Bytes == b.Bytes && a.Files == b.Files;
}

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 86'400;

// The same files in aTemp: sizes, kinds of files, times of change, a written file and a second name.
void MakeTree(const TTempFolder& aTemp)
{
    struct TFile {
        const char* Path;
        std::int64_t Size;
        std::int64_t DaysOld;
    } files[] = {{"photos/a.jpg", 3000, 10},       {"photos/b.JPG", 2000, 400},
                 {"photos/raw/c.cr2", 9000, 900},  {"photos/raw/d.jpg", 1500, 40},
                 {"music/x.flac", 8000, 3000},     {"music/y.mp3", 700, 2},
                 {"isos/disk.iso", 50000, 800},    {"notes", 40, 1},
                 {"music/live/z.flac", 6000, 1200}};
    for (const TFile& file : files) {
        scantest::MakeFile(aTemp.Fd(), file.Path, file.Size);
        const timespec times[2] = {{kNow - file.DaysOld * kDay, 0}, {kNow - file.DaysOld * kDay, 0}};
        ASSERT_EQ(::utimensat(aTemp.Fd(), file.Path, times, 0), 0) << file.Path;
    }
    const int fd = ::openat(aTemp.Fd(), "music/written.ogg", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string bytes(20000, 'o');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::linkat(aTemp.Fd(), "music/written.ogg", aTemp.Fd(), "photos/again.ogg", 0), 0);
}

std::vector<TTypeRow> Types(const TTypeTotals& aTotals)
{
    std::vector<TTypeRow> rows = aTotals.Rows();
    for (TTypeRow& row : rows)
        row.Share = 0; // the shares follow from the bytes
    return rows;
}

} // namespace

TEST(SetAside, ViewsWithoutTheCollectedAreTheViewsOfTheTreeWithoutThem)
{
    struct TCase {
        const char* Name;
        std::vector<TCollectedItem> Collected; // paths below the tree
        const char* Shown;                     // the folder on show, below the tree
        std::vector<const char*> Deleted;      // what the tree without them lacks
    } cases[] = {
        {"nothing", {}, "", {}},
        {"a file", {{"isos/disk.iso", 0, false}}, "", {"isos/disk.iso"}},
        {"a folder and a file inside it, once",
         {{"photos/raw", 0, true}, {"photos/raw/c.cr2", 0, false}},
         "",
         {"photos/raw"}},
        {"a folder inside a collected folder, once", {{"music/live", 0, true}, {"music", 0, true}}, "", {"music"}},
        {"a file elsewhere leaves the folder on show as it is", {{"isos/disk.iso", 0, false}}, "photos", {}},
        {"the first name of a file with two", {{"music/written.ogg", 0, false}}, "", {"music/written.ogg"}},
        {"a path the scan does not know", {{"photos/new.jpg", 0, false}}, "photos", {}},
    };
    TTempFolder temp;
    MakeTree(temp);
    const std::shared_ptr<const TFileIndex> index = IndexOfScan(temp.Path());
    ASSERT_NE(index, nullptr);
    for (const TCase& c : cases) {
        TTempFolder without;
        MakeTree(without);
        for (const char* path : c.Deleted)
            std::filesystem::remove_all(without / path);
        const std::shared_ptr<const TFileIndex> expected = IndexOfScan(without.Path());
        ASSERT_NE(expected, nullptr);
        std::vector<TCollectedItem> collected = c.Collected;
        for (TCollectedItem& item : collected)
            item.Path = temp / item.Path;
        const std::string shown = *c.Shown ? temp / c.Shown : temp.Path();
        const std::size_t folder = *index->FindFolder(shown);
        const std::size_t expectedFolder = *expected->FindFolder(*c.Shown ? without / c.Shown : without.Path());
        for (const TWeigh weigh : {TWeigh::wLength, TWeigh::wDiskUsage}) {
            SCOPED_TRACE(std::string(c.Name) + (weigh == TWeigh::wLength ? ", by length" : ", by space"));
            EXPECT_EQ(Types(TypesLeftBelow(*index, folder, weigh, collected)),
                      Types(TypesBelow(*expected, expectedFolder, weigh)));
            EXPECT_EQ(TypesLeftBelow(*index, folder, weigh, collected).CategoryRows().size(),
                      TypesBelow(*expected, expectedFolder, weigh).CategoryRows().size());
            EXPECT_EQ(AgesLeftBelow(*index, folder, kNow, weigh, collected).Rows(),
                      AgesBelow(*expected, expectedFolder, kNow, weigh).Rows());
            // What a list of files found below the folder counts, less what is collected.
            TFileFilterRules older;
            older.OlderThan = TDayLimit{30 * kDay, false};
            for (const TFileFilterRules& rules : {TFileFilterRules{}, older}) {
                const TFileFilter filter(rules, kNow);
                TFindTally all;
                TFindTally left;
                FindFiles(*index, folder, nullptr, filter, 0, weigh, &all);
                FindFiles(*expected, expectedFolder, nullptr, filter, 0, weigh, &left);
                const TFindTally aside = SetAsideTally(*index, folder, weigh, collected, filter);
                EXPECT_EQ(all.Count - aside.Count, left.Count);
                EXPECT_EQ(all.Bytes - aside.Bytes, left.Bytes);
            }
        }
    }
}

TEST(SetAside, AFolderInsideACollectedOneHasNothingLeft)
{
    TTempFolder temp;
    MakeTree(temp);
    const std::shared_ptr<const TFileIndex> index = IndexOfScan(temp.Path());
    ASSERT_NE(index, nullptr);
    const std::vector<TCollectedItem> collected = {{temp / "photos", 0, true}};
    for (const char* shown : {"photos", "photos/raw"}) {
        const std::size_t folder = *index->FindFolder(temp / shown);
        EXPECT_TRUE(SetAsideBelow(*index, folder, collected).Whole) << shown;
        EXPECT_TRUE(TypesLeftBelow(*index, folder, TWeigh::wLength, collected).Rows().empty()) << shown;
        EXPECT_TRUE(AgesLeftBelow(*index, folder, kNow, TWeigh::wLength, collected).Months().empty()) << shown;
    }
    const TSetAside atRoot = SetAsideBelow(*index, 0, collected);
    EXPECT_FALSE(atRoot.Whole);
    EXPECT_EQ(atRoot.Folders, std::vector<std::size_t>{*index->FindFolder(temp / "photos")});
}
