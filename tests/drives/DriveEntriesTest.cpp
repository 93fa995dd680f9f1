// SPDX-License-Identifier: GPL-3.0-or-later
// One drives-list entry without widgets: size steps, state changes, bar geometry and colours.
#include "engine/drives/DriveEntries.h"
#include "engine/drives/DriveList.h"

#include "engine/scan/Scanner.h"
#include "platform/Drives.h"
#include "support/TempFolder.h"
#include "support/WideTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Folders for the scans of this program: an empty one, whose walk ends at once, and a generated
// wide tree (some four thousand folders), whose walk lasts long enough to be stopped mid-way.
class TScanTrees {
    // First: the two paths below are made from it.
    testsupport::TTempFolder FRoot{"quarvel-entries"};

public:
    static const TScanTrees& Get()
    {
        static const TScanTrees trees;
        return trees;
    }
    std::string Empty;
    std::string Wide;

private:
    TScanTrees() : Empty(FRoot / "empty"), Wide(FRoot / "wide")
    {
        std::filesystem::create_directories(Empty);
        testsupport::MakeWideTree(Wide);
    }
};

std::shared_ptr<TScanner> FinishedScanner()
{
    auto scanner = TScanner::Create();
    scanner->Scan(TScanTrees::Get().Empty, 0);
    EXPECT_TRUE(scanner->Wait());
    return scanner;
}

// A scanner whose walk has not begun: it stays "running" for as long as the test wants.
std::shared_ptr<TScanner> HeldScanner() { return TScanner::Create(); }

TEST(FileSizeSteps, TableAndClamping)
{
    struct TRow {
        int Position;
        const char* Caption;
        std::uint32_t Colour;
        std::int64_t Limit;
    };
    const TRow rows[] = {
        {0, "OFF", 0xFFAAAAAA, 0},
        {1, "Tiny (>64Kb)", 0xFF90EE90, 65536},
        {2, "Small (>512Kb)", 0xFFFFD700, 524288},
        {3, "Medium (>1Mb)", 0xFFFF8C00, 1048576},
        {4, "Large (>32Mb)", 0xFFFF4500, 33554432},
        {5, "Huge (>128Mb)", 0xFFFF0000, 134217728},
        {-3, "OFF", 0xFFAAAAAA, 0},
        {9, "Huge (>128Mb)", 0xFFFF0000, 134217728},
    };
    for (const TRow& r : rows) {
        const TFileSizeStep& s = GetFileSizeStep(r.Position);
        EXPECT_EQ(s.Caption, r.Caption) << r.Position;
        EXPECT_EQ(s.Colour, r.Colour) << r.Position;
        EXPECT_EQ(s.Limit, r.Limit) << r.Position;
    }
}

TEST(EntryState, ScanCancelAndFinish)
{
    TScanItemInfo item;
    item.Path = "/data";
    EXPECT_EQ(GetEntryLook(item).ButtonCaption, "Scan");
    EXPECT_FALSE(GetEntryLook(item).ProgressVisible); // a folder shows no bar while idle
    EXPECT_EQ(TickEntry(item), TTickResult::trNothing);

    auto held = HeldScanner();
    BeginScan(item, held);
    EXPECT_EQ(item.Status, TScanItemStatus::isScanInProgress);
    EXPECT_EQ(item.Scanner, held);
    const TEntryLook busy = GetEntryLook(item);
    EXPECT_TRUE(busy.CancelVisible && busy.Busy && busy.ProgressVisible && !busy.ScanVisible);
    EXPECT_EQ(busy.ButtonCaption, "Cancel");
    EXPECT_FALSE(CanRemove(item));
    EXPECT_FALSE(CanRescan(item));

    CancelScan(item);
    EXPECT_EQ(item.Status, TScanItemStatus::isReadyForScan);
    EXPECT_EQ(item.Scanner, held);                      // kept until the next scan replaces it
    EXPECT_EQ(TickEntry(item), TTickResult::trNothing); // a stopped scanner never becomes done
    EXPECT_FALSE(CanShowResults(item));

    auto finished = FinishedScanner();
    BeginScan(item, finished);
    EXPECT_EQ(TickEntry(item), TTickResult::trScanFinished);
    EXPECT_EQ(item.Status, TScanItemStatus::isScanDone);
    EXPECT_TRUE(CanShowResults(item));
    EXPECT_TRUE(CanRescan(item));
    EXPECT_TRUE(CanRemove(item));
    EXPECT_EQ(GetEntryLook(item).ButtonCaption, "View");
    EXPECT_EQ(TickEntry(item), TTickResult::trNothing);
}

// A scan that cannot finish (here: no file handle left for it, in a child process) turns the entry
// back to "Scan" once, instead of leaving it busy for good.
TEST(DriveEntries, FailedScanEndsTheBusyStateOnce)
{
    testsupport::TTempFolder temp;
    testsupport::WriteFile(temp / "sub/file", "12345");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_max = limit.rlim_cur; // so that the scan cannot raise it again
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // Everything but the scan is set up first, and one scan runs before: with no descriptor
        // left, the sanitizers' own first look-up of a type (they read /proc) would fail too.
        {
            auto warmUp = TScanner::Create();
            warmUp->Scan(temp.Path(), 0);
            warmUp->Wait();
        }
        TScanItemInfo item;
        item.Path = temp.Path();
        auto scanner = TScanner::Create();
        BeginScan(item, scanner);
        while (::dup(0) >= 0) {}
        scanner->Scan(temp.Path(), 0);
        scanner->Wait();
        const TTickResult first = TickEntry(item);
        const bool ready = item.Status == TScanItemStatus::isReadyForScan && GetEntryLook(item).ButtonCaption == "Scan";
        const TTickResult second = TickEntry(item);
        ::_exit(first == TTickResult::trScanFailed && ready && second == TTickResult::trNothing ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(EntryState, CancelAfterTheScannerFinishedIsOverriddenAtTheNextTick)
{
    TScanItemInfo item;
    BeginScan(item, FinishedScanner());
    CancelScan(item); // the timer had not noticed yet
    EXPECT_EQ(item.Status, TScanItemStatus::isReadyForScan);
    EXPECT_EQ(TickEntry(item), TTickResult::trScanFinished);
    EXPECT_EQ(item.Status, TScanItemStatus::isScanDone);
    EXPECT_EQ(GetEntryLook(item).ButtonCaption, "View");
}

TEST(EntryState, CancelStopsTheWalk)
{
    TScanItemInfo item;
    auto scanner = TScanner::Create();
    BeginScan(item, scanner);
    // Cancelled before the walk starts, so that a fast walk cannot finish first.
    CancelScan(item);
    scanner->Scan(TScanTrees::Get().Wide, 0);
    EXPECT_FALSE(scanner->Wait()); // stopped: never reports done
    EXPECT_EQ(TickEntry(item), TTickResult::trNothing);
    EXPECT_EQ(item.Status, TScanItemStatus::isReadyForScan);
}

TEST(EntryState, ReplacingARunningScannerStopsItButLeavesAFinishedOneAlone)
{
    TScanItemInfo item;
    auto first = TScanner::Create();
    BeginScan(item, first);
    BeginScan(item, HeldScanner());
    first->Scan(TScanTrees::Get().Wide, 0); // too late: the replacement stopped it
    EXPECT_FALSE(first->Wait());

    auto done = FinishedScanner();
    BeginScan(item, done);
    ASSERT_EQ(TickEntry(item), TTickResult::trScanFinished);
    TScanItemInfo shownCopy = item; // what a results view holds
    BeginScan(item, HeldScanner());
    EXPECT_TRUE(CanShowResults(shownCopy));
    EXPECT_TRUE(done->ScanDone());
}

TEST(EntryState, DrivesAreNeverRemovableAndAlwaysShowTheirBar)
{
    TScanItemInfo item;
    item.DriveInfo = TDriveInfo();
    EXPECT_FALSE(CanRemove(item));
    EXPECT_TRUE(GetEntryLook(item).ProgressVisible);
    EXPECT_FALSE(GetEntryLook(item).Busy);
}

TEST(UsedSpace, RatioMarginsAndColours)
{
    EXPECT_FLOAT_EQ(UsedSpaceRatio(750, 250), 0.75f);
    EXPECT_FLOAT_EQ(UsedSpaceRatio(20, 75), 20.0f / 95.0f); // a reserve of 5 counts on neither side, as in df
    EXPECT_FLOAT_EQ(UsedSpaceRatio(0, 0), 0.0f);            // no size: empty bar, no division
    EXPECT_FLOAT_EQ(UsedSpaceRatio(-5, 1000), 0.0f);
    EXPECT_FLOAT_EQ(UsedSpaceRatio(1000, -5), 1.0f);
    EXPECT_FLOAT_EQ(UsedSpaceRatio(INT64_MAX, 0), 1.0f);

    EXPECT_FLOAT_EQ(UsedSpaceBarMargins(0.75f, 200).Right, 50);
    EXPECT_FLOAT_EQ(UsedSpaceBarMargins(0.333f, 200).Right, 133); // 66.6 rounds to 67
    EXPECT_FLOAT_EQ(UsedSpaceBarMargins(0.333f, 200).Left, 0);

    struct TRow {
        float Ratio;
        std::uint32_t From;
        std::uint32_t To;
        std::uint32_t Text;
    };
    const TRow rows[] = {
        {0.0f, 0xFF008000, 0xFF00FF00, 0xFF939393},  {0.8f, 0xFF008000, 0xFF00FF00, 0xFF939393},
        {0.81f, 0xFFFF8C00, 0xFFFFD700, 0xFFFF8C00}, {0.9f, 0xFFFF8C00, 0xFFFFD700, 0xFFFF8C00},
        {0.91f, 0xFF8B0000, 0xFFFF0000, 0xFFFF0000}, {1.0f, 0xFF8B0000, 0xFFFF0000, 0xFFFF0000},
    };
    for (const TRow& r : rows) {
        const TBarColours c = UsedSpaceColours(r.Ratio);
        EXPECT_EQ(c.From, r.From) << r.Ratio;
        EXPECT_EQ(c.To, r.To) << r.Ratio;
        EXPECT_EQ(c.Text, r.Text) << r.Ratio;
    }
    EXPECT_EQ(UsedSpaceColours(UsedSpaceRatio(85, 15)).Text, 0xFFFF8C00u); // 85 % used
    EXPECT_EQ(UsedSpaceColours(UsedSpaceRatio(95, 5)).Text, 0xFFFF0000u);  // 95 % used
}

TEST(UsedSpace, UsedAndReservedAsDfCountsThem)
{
    struct TRow {
        std::int64_t Total, Free, Used;
        std::int64_t ExpectUsed, ExpectReserved;
        bool Worth;
    };
    const TRow rows[] = {
        {1000, 700, 200, 200, 100, true}, // 10 % reserved
        {1000, 795, 200, 200, 5, false},  // half a per cent: not worth a word
        {1000, 800, 200, 200, 0, false},  // no reserve
        {1000, 700, 0, 300, 0, false},    // no used figure: total less free, no reserve known
        {1000, 1200, 0, 0, 0, false},     // odd figures never go below zero
        {1000, 900, 300, 300, 0, false},  // used and free above the total: no reserve
    };
    for (const TRow& r : rows) {
        TDriveInfo d;
        d.TotalSpace = r.Total;
        d.FreeSpace = r.Free;
        d.UsedSpace = r.Used;
        EXPECT_EQ(DriveUsedSpace(d), r.ExpectUsed) << r.Total << "/" << r.Free << "/" << r.Used;
        EXPECT_EQ(DriveReservedSpace(d), r.ExpectReserved) << r.Total << "/" << r.Free << "/" << r.Used;
        EXPECT_EQ(DriveReserveWorthSaying(d), r.Worth) << r.Total << "/" << r.Free << "/" << r.Used;
    }
}

} // namespace

TEST(ScanDetail, UsedSpaceToFindAndTheRunningLine)
{
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    TScanItemInfo drive;
    drive.DriveInfo = TDriveInfo{" (/)", "fixed disk", "/", 100 * kGiB, 60 * kGiB, TDriveKind::dkFixed};
    TScanItemInfo blocks = drive;
    blocks.DriveInfo->UsedSpace = 36 * kGiB; // the blocks in use, without the system's reserve
    TScanItemInfo inodes = blocks;
    inodes.DriveInfo->UsedInodes = 1000;
    TScanItemInfo full = drive;
    full.DriveInfo->FreeSpace = 100 * kGiB; // nothing used: nothing to measure against
    const TScanItemInfo folder;

    struct TCase {
        const TScanItemInfo* Item;
        std::int64_t Limit;
        std::optional<TDriveToFind> Drive;
    };
    const TCase cases[] = {
        {&drive, 0, TDriveToFind{40 * kGiB, 0}},
        {&blocks, 0, TDriveToFind{36 * kGiB, 0}},
        {&inodes, 0, TDriveToFind{36 * kGiB, 1000}},
        {&full, 0, std::nullopt},
        {&folder, 0, std::nullopt},
        {&blocks, 65536, TDriveToFind{36 * kGiB, 0}}, // the share follows the files seen, counted or not
    };
    for (const TCase& c : cases)
        EXPECT_EQ(UsedSpaceToFind(*c.Item, c.Limit), c.Drive);

    // A folder: counts only. A drive: its share (of the space its files take, as it reports no
    // inodes) and, once the estimate has one, the time left.
    TTimeLeftEstimate estimate;
    TScanProgress some{1234567, 100, 30 * kGiB, 0};
    some.FAllocated = 10 * kGiB; // apparent sizes above the space taken: sparse files
    TScanProgress more = some;
    more.FFiles = 2000000;
    more.FBytes = 60 * kGiB;
    more.FAllocated = 50 * kGiB;
    TScanProgress limited = more;
    limited.FSizeLimit = 65536;
    limited.FCounted = 3;
    const TDriveToFind used{40 * kGiB, 0};
    struct TLine {
        TScanProgress Progress;
        std::optional<TDriveToFind> Drive;
        double Elapsed;
        const char* Detail;
        const char* BarText;
    };
    const TLine lines[] = {
        {some, std::nullopt, 10.0, "1 234 567 files, 30 GB", ""},
        {some, used, 1.0, "1 234 567 files, 30 GB, 25% found", ""}, // too early for an estimate
        {some, used, 4.0, "1 234 567 files, 30 GB, 25% found", "about 15 s left"},
        // More than the drive reports in use: held at 99% until the scan is over.
        {more, used, 60.0, "2 000 000 files, 60 GB, 99% found", "about 15 s left"},
        // Never back, whatever the figures say (here a share below the last one).
        {limited, TDriveToFind{80 * kGiB, 0}, 61.0, "3 of 2 000 000 files counted, 60 GB, 99% found",
         "about 15 s left"},
    };
    for (const TLine& line : lines) {
        const TScanningTexts texts = ScanningTexts(line.Progress, line.Drive, line.Elapsed, estimate);
        EXPECT_EQ(texts.Detail, line.Detail);
        EXPECT_EQ(texts.BarText, line.BarText) << "never rises, never below zero";
    }
}
