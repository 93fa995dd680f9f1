// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's list without widgets: adding and removing entries, their scans from start
// to finish or failure, what the detail line and the drop-down menu say, and saved scans.
#include "engine/drives/DrivesModel.h"

#include "engine/exchange/ExportFile.h"
#include "engine/scan/Scanner.h"
#include "engine/scan/TreeCounts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

TDriveInfo Drive(const std::string& aPath)
{
    TDriveInfo drive;
    drive.Path = aPath;
    drive.Caption = "Data (" + aPath + ")";
    drive.TotalSpace = 100;
    drive.FreeSpace = 40;
    return drive;
}

// A model whose clock and progress the test sets.
class DrivesModelTest : public ::testing::Test {
protected:
    std::shared_ptr<TScanner> FinishedScan(const std::string& aPath)
    {
        auto scanner = TScanner::Create();
        scanner->Scan(aPath, 0);
        EXPECT_TRUE(scanner->Wait());
        return scanner;
    }

    testsupport::TTempFolder FTemp{"quarvel-drives-model"};
    double FNow = 100;
    TDrivesModel FModel{{{}, [this] { return FNow; }, {}}};
};

TEST_F(DrivesModelTest, EachPathIsListedOnceAndCanBeAddedAgainOnceRemoved)
{
    const std::string data = FTemp / "data";
    const std::string folder = FTemp / "data/folder";
    std::filesystem::create_directories(folder);
    ASSERT_NE(FModel.AddDrive(Drive(data)), nullptr);
    EXPECT_EQ(FModel.AddDrive(Drive(data)), nullptr);

    TFolderAdded how = TFolderAdded::faNew;
    EXPECT_EQ(&FModel.AddFolder(data, how), &FModel.At(0));
    EXPECT_EQ(how, TFolderAdded::faListedAsDrive);
    TDriveEntry& added = FModel.AddFolder(folder, how);
    EXPECT_EQ(how, TFolderAdded::faNew);
    EXPECT_EQ(added.PathText, folder);
    EXPECT_FALSE(added.Info.DriveInfo.has_value());
    EXPECT_EQ(&FModel.AddFolder(folder + "/", how), &added); // the same folder, written otherwise
    EXPECT_EQ(how, TFolderAdded::faListed);
    EXPECT_EQ(FModel.Count(), 2u);

    // A saved scan of the same folder is an entry of its own, never found as the folder's.
    TDriveEntry& saved = FModel.AddSavedScan(FTemp / "scan.json");
    EXPECT_EQ(FModel.Find(folder), &added);
    EXPECT_EQ(FModel.Find("", FTemp / "scan.json"), &saved);

    FModel.Remove(&added);
    EXPECT_FALSE(FModel.Holds(&saved) && FModel.Holds(&added));
    EXPECT_EQ(FModel.Find(folder), nullptr);
    FModel.AddFolder(folder, how);
    EXPECT_EQ(how, TFolderAdded::faNew);
}

// A scan from start to finish: the bar moves every tick, the detail line is due four times a
// second and counts what the scan found, then what it counted and how the folder grew.
TEST_F(DrivesModelTest, AScanRunsFinishesAndSaysWhatItFound)
{
    const std::string folder = FTemp / "scanned";
    testsupport::WriteFile(folder + "/a", std::string(1000, 'x'));
    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& entry = FModel.AddFolder(folder, how);
    EXPECT_FALSE(FModel.DetailOf(entry).Counts.has_value()); // not scanned: the entry's own words

    FModel.StartScan(entry, TScanner::Create()); // held: its walk never begins
    EXPECT_TRUE(FModel.AnyScanning());
    bool due = true;
    EXPECT_EQ(FModel.Tick(entry, due), TTickResult::trBusyMoved);
    EXPECT_FALSE(due);
    EXPECT_EQ(entry.Busy.Index, 1);
    FNow += kDetailRefreshSeconds;
    FModel.Tick(entry, due);
    EXPECT_TRUE(due);
    EXPECT_EQ(FModel.DetailOf(entry).Counts, "0 files, 0 B");
    FModel.Tick(entry, due);
    EXPECT_FALSE(due); // written just now

    FModel.StartScan(entry, FinishedScan(folder));
    EXPECT_EQ(entry.Busy.Index, 0); // a new scan starts its bar again
    EXPECT_EQ(FModel.Tick(entry, due), TTickResult::trScanFinished);
    EXPECT_FALSE(FModel.AnyScanning());
    entry.Growth = TScanGrowth{600, 1'700'000'000};
    const TEntryDetail done = FModel.DetailOf(entry);
    EXPECT_EQ(done.Counts, "1 file"); // no folder below it
    EXPECT_EQ(done.Growth, entry.Growth);
    EXPECT_EQ(done.Warning, "");
    EXPECT_EQ(FModel.ScanCounts(entry).FFiles, 1u);

    // Rescanned on the results screen after 500 bytes more: the entry counts the whole scan's
    // record, and its growth since the kept scan follows the new total.
    testsupport::WriteFile(folder + "/sub/b", std::string(500, 'y'));
    TScanItemInfo refreshed = entry.Info;
    refreshed.Scanner = entry.Info.Scanner->Refresh(entry.Info.Scanner->StartKey());
    ASSERT_NE(refreshed.Scanner, nullptr);
    ASSERT_TRUE(refreshed.Scanner->Wait());
    EXPECT_EQ(FModel.Refreshed(refreshed), &entry);
    EXPECT_EQ(entry.Info.Scanner, refreshed.Scanner);
    EXPECT_EQ(FModel.DetailOf(entry).Counts, "2 files in 1 folder");
    EXPECT_EQ(FModel.DetailOf(entry).Growth, (TScanGrowth{1100, 1'700'000'000}));

    // A rescan starts without the old growth.
    FModel.StartScan(entry, TScanner::Create());
    EXPECT_FALSE(entry.Growth.has_value());
    EXPECT_FALSE(FModel.DetailOf(entry).Growth.has_value());
}

TEST_F(DrivesModelTest, ACancelledScanIsReadyAgainAndAFailedOneSaysWhy)
{
    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& entry = FModel.AddFolder(FTemp.Path(), how);
    auto held = TScanner::Create();
    FModel.StartScan(entry, held);
    entry.ReturnToResults = true;
    EXPECT_FALSE(FModel.Cancel(entry));
    EXPECT_EQ(entry.Info.Status, TScanItemStatus::isReadyForScan);
    EXPECT_FALSE(entry.ReturnToResults);

    TScanner::InjectFault(TScanner::TInjectedFault::ifNoThread);
    auto failing = TScanner::Create();
    FModel.StartScan(entry, failing);
    failing->Scan(FTemp.Path(), 0);
    TScanner::InjectFault(TScanner::TInjectedFault::ifNone);
    EXPECT_FALSE(failing->Wait());
    entry.ReturnToResults = true;
    bool due = false;
    EXPECT_EQ(FModel.Tick(entry, due), TTickResult::trScanFailed);
    EXPECT_FALSE(entry.ReturnToResults);
    EXPECT_EQ(FModel.DetailOf(entry).Warning, ScanFailedText(failing->Failure()));
}

// "Rescan" from the results screen finds the entry made here; a saved scan is never scanned.
TEST_F(DrivesModelTest, RescansFindOnlyEntriesMadeHere)
{
    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& saved = FModel.AddSavedScan(FTemp / "a.json");
    FModel.SavedScanOpened(saved, {FinishedScan(FTemp.Path()), "elsewhere", "", TScanRules()});
    TScanItemInfo asked = saved.Info;
    EXPECT_EQ(FModel.RescanTarget(asked), nullptr);
    TDriveEntry& here = FModel.AddFolder(FTemp.Path(), how);
    EXPECT_EQ(FModel.RescanTarget(asked), nullptr); // the saved scan asks: still nothing
    asked.SavedFrom.clear();
    EXPECT_EQ(FModel.RescanTarget(asked), &here);
}

// What the drop-down menu offers, entry by entry.
TEST_F(DrivesModelTest, TheMenuOffersWhatAnEntryCanDo)
{
    struct TCase {
        const char* What;
        TDriveEntry* Entry;
        TEntryMenu Expected; // Saved, Rescan, ScanHere, Remove, OpenAndInfo, SaveScan
    };
    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& drive = *FModel.AddDrive(Drive(FTemp / "drive"));
    TDriveEntry& idle = FModel.AddFolder(FTemp / "idle", how);
    TDriveEntry& scanning = FModel.AddFolder(FTemp / "scanning", how);
    FModel.StartScan(scanning, TScanner::Create());
    TDriveEntry& done = FModel.AddFolder(FTemp.Path(), how);
    FModel.StartScan(done, FinishedScan(FTemp.Path()));
    bool due = false;
    FModel.Tick(done, due);
    TDriveEntry& opening = FModel.AddSavedScan(FTemp / "opening.json");
    TDriveEntry& savedHere = FModel.AddSavedScan(FTemp / "here.json");
    FModel.SavedScanOpened(savedHere, {FinishedScan(FTemp.Path()), "", "", TScanRules()});
    TDriveEntry& savedElsewhere = FModel.AddSavedScan(FTemp / "gone.json");
    const std::string gone = FTemp / "gone";
    std::filesystem::create_directories(gone);
    FModel.SavedScanOpened(savedElsewhere, {FinishedScan(gone), "", "", TScanRules()});
    std::filesystem::remove(gone);

    const TCase cases[] = {
        {"no entry", nullptr, {false, false, false, false, false, false}},
        {"a drive never scanned", &drive, {false, false, false, false, true, false}},
        {"a folder never scanned", &idle, {false, false, false, true, true, false}},
        {"a folder being scanned", &scanning, {false, false, false, false, true, false}},
        {"a folder scanned", &done, {false, true, false, true, true, true}},
        {"a saved scan being read", &opening, {true, false, false, false, false, false}},
        {"a saved scan of a folder here", &savedHere, {true, false, true, false, false, false}},
        {"a saved scan of a folder not here", &savedElsewhere, {true, false, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        const TEntryMenu m = MenuOf(c.Entry);
        const TEntryMenu& e = c.Expected;
        EXPECT_EQ(std::tie(m.Saved, m.Rescan, m.ScanHere, m.Remove, m.OpenAndInfo, m.SaveScan),
                  std::tie(e.Saved, e.Rescan, e.ScanHere, e.Remove, e.OpenAndInfo, e.SaveScan))
            << c.What;
    }
}

// A saved scan's entry: busy while its file is read; cancelled, it stops the reading; read, it
// shows the scan of its folder; the model's end stops what still runs.
TEST_F(DrivesModelTest, SavedScansAndTheEndOfTheList)
{
    TDriveEntry& reading = FModel.AddSavedScan(FTemp / "a.json");
    const std::shared_ptr<std::atomic<bool>> stop = reading.OpenStop;
    EXPECT_TRUE(reading.IsSaved());
    EXPECT_TRUE(FModel.AnyScanning());
    EXPECT_TRUE(FModel.Holds(&reading, stop));
    EXPECT_TRUE(FModel.Cancel(reading));
    EXPECT_TRUE(stop->load());
    FModel.Remove(&reading);
    EXPECT_FALSE(FModel.Holds(&reading, stop));

    TDriveEntry& read = FModel.AddSavedScan(FTemp / "b.json");
    EXPECT_FALSE(FModel.Holds(&read, stop)); // another file's reading
    FModel.SavedScanOpened(read, {FinishedScan(FTemp.Path()), "elsewhere", "ncdu", std::nullopt});
    EXPECT_FALSE(read.OpenStop);
    EXPECT_TRUE(read.RulesUnknown);
    EXPECT_TRUE(read.IsSaved());
    EXPECT_EQ(read.Info.Path, FTemp.Path());
    EXPECT_EQ(read.PathText, FTemp.Path());
    EXPECT_EQ(read.Info.SavedOn, "elsewhere");
    bool due = false;
    EXPECT_EQ(FModel.Tick(read, due), TTickResult::trScanFinished);

    std::shared_ptr<TScanner> running = TScanner::Create();
    std::shared_ptr<std::atomic<bool>> stillReading;
    {
        TDrivesModel model({});
        TFolderAdded how = TFolderAdded::faNew;
        model.StartScan(model.AddFolder(FTemp.Path(), how), running);
        stillReading = model.AddSavedScan(FTemp / "c.json").OpenStop;
    }
    EXPECT_TRUE(stillReading->load());
    running->Scan(FTemp.Path(), 0);
    EXPECT_FALSE(running->Wait()); // stopped before it began
}

// The detail line of a scan made here with rules, and of the same scan saved and opened, counts
// what the results header counts: what the rules left out, links and the folder itself are no
// files or folders of it; its rules are known once opened, unknown for a file that does not say.
TEST_F(DrivesModelTest, ADoneEntryAndItsSavedScanCountAsTheResultsDo)
{
    const std::string folder = FTemp / "tree";
    testsupport::WriteFile(folder + "/a", "a");
    testsupport::WriteFile(folder + "/sub/b", "b");
    testsupport::WriteFile(folder + "/.hidden/c", "c");
    testsupport::WriteFile(folder + "/.dot", "d");
    std::filesystem::create_directory(folder + "/empty");
    std::filesystem::create_symlink("a", folder + "/sub/link");
    auto scanner = TScanner::Create();
    scanner->SetRules(TScanRules({{TScanRuleKind::rkHidden, {}, true}}));
    scanner->Scan(folder, 0);
    ASSERT_TRUE(scanner->Wait());
    ASSERT_EQ(CountBelowStart(*scanner->Files()), (TTreeCount{.Files = 2, .Folders = 2}));

    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& here = FModel.AddFolder(folder, how);
    FModel.StartScan(here, scanner);
    bool due = false;
    ASSERT_EQ(FModel.Tick(here, due), TTickResult::trScanFinished);
    EXPECT_EQ(FModel.DetailOf(here).Counts, "2 files in 2 folders");

    TExportCounts written;
    std::string error;
    ASSERT_EQ(ExportToFile(*scanner->Files(), scanner->Rules(), FTemp / "tree.json", TExportCompression::ecNone,
                           written, error),
              TExportEnd::eeSaved)
        << error;
    std::optional<TOpenedScan> opened = OpenScanFile(FTemp / "tree.json", 0, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->Scanner->Progress().FFiles, 2u);
    TDriveEntry& saved = FModel.AddSavedScan(FTemp / "tree.json");
    FModel.SavedScanOpened(saved, std::move(*opened));
    EXPECT_FALSE(saved.RulesUnknown);
    ASSERT_EQ(FModel.Tick(saved, due), TTickResult::trScanFinished);
    EXPECT_EQ(FModel.DetailOf(saved).Counts, "2 files in 2 folders");
}

TEST(SuggestedScanFileName, FolderAndDay)
{
    EXPECT_EQ(SuggestedScanFileName("/home/user", "2026-12-13"), "user-2026-12-13.json");
    EXPECT_EQ(SuggestedScanFileName("/", "2026-12-13"), "root-2026-12-13.json");
    EXPECT_EQ(SuggestedScanFileName("", "2026-12-13"), "root-2026-12-13.json");
}

} // namespace
