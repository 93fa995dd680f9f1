// SPDX-License-Identifier: GPL-3.0-or-later
// A finished scan kept in the history and measured against the one kept before it, with real
// small scans of a folder that grows and shrinks between them.
#include "engine/drives/ScanKeeping.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppTypes.h"
#include "engine/core/LangFile.h"
#include "engine/exchange/ExportFile.h"
#include "engine/exchange/ImportFile.h"
#include "engine/history/AppHistory.h"
#include "engine/history/ScanComparison.h"
#include "platform/SystemName.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace fs = std::filesystem;

namespace {

std::shared_ptr<TScanner> ScanOf(const std::string& aPath, std::int64_t aLimit = 0, const TScanRules& aRules = {})
{
    auto scanner = TScanner::Create();
    scanner->SetRules(aRules);
    scanner->Scan(aPath, aLimit);
    EXPECT_TRUE(scanner->Wait());
    return scanner;
}

class ScanKeepingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder);
        AppLog().Initialize("Quarvel", "qrv", FDir / "logs", 7, TLogLevel::All);
    }
    void TearDown() override { AppLog().Initialize("Quarvel", "qrv", FDir / "logs", 7, TLogLevel::None); }

    std::string LogText() const
    {
        AppLog().Commit();
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(FDir / "logs", ec))
            text += DecodeTextBytes(testsupport::ReadFile(entry.path().string()));
        return text;
    }

    TTempFolder FDir{"quarvel-keeping"};
    std::string FFolder = FDir / "data";
    TScanHistory FHistory{FDir / "history"};
};

} // namespace

TEST_F(ScanKeepingTest, EachScanIsKeptAndMeasuredAgainstTheOneBefore)
{
    WriteFile(FFolder + "/a", std::string(1000, 'a'));
    // The first scan has nothing to be measured against.
    TKeptScan kept = KeepFinishedScan(FHistory, *ScanOf(FFolder), 1'700'000'000);
    EXPECT_EQ(kept.SaveError, "");
    EXPECT_EQ(kept.Growth, std::nullopt);
    ASSERT_EQ(FHistory.List(FFolder).size(), 1u);

    // Grown, then shrunk below the first, then unchanged: each against the scan just before it.
    const struct {
        const char* Name;
        std::string Bytes; // the file "b"; empty: no file
        std::int64_t Delta;
    } steps[] = {{"grown", std::string(500, 'b'), 500}, {"shrunk", {}, -500}, {"unchanged", {}, 0}};
    std::int64_t time = 1'700'000'000;
    for (const auto& step : steps) {
        fs::remove(FFolder + "/b");
        if (!step.Bytes.empty())
            WriteFile(FFolder + "/b", step.Bytes);
        kept = KeepFinishedScan(FHistory, *ScanOf(FFolder), time + 60);
        ASSERT_TRUE(kept.Growth) << step.Name;
        EXPECT_EQ(*kept.Growth, (TScanGrowth{step.Delta, time})) << step.Name;
        time += 60;
    }
    EXPECT_EQ(FHistory.List(FFolder).size(), 4u);

    // Another size limit is another series; a folder with nothing counted stands at 0.
    kept = KeepFinishedScan(FHistory, *ScanOf(FFolder, 2000), time + 60);
    EXPECT_EQ(kept.Growth, std::nullopt);
    fs::remove(FFolder + "/a");
    kept = KeepFinishedScan(FHistory, *ScanOf(FFolder), time + 120);
    EXPECT_EQ(kept.Growth, (TScanGrowth{-1000, time}));
}

TEST_F(ScanKeepingTest, SwitchedOffItKeepsNothingButStillMeasures)
{
    WriteFile(FFolder + "/a", std::string(1000, 'a'));
    ASSERT_EQ(KeepFinishedScan(FHistory, *ScanOf(FFolder), 1'700'000'000).SaveError, "");
    FHistory.SetEnabled(false);
    WriteFile(FFolder + "/b", std::string(24, 'b'));
    const TKeptScan kept = KeepFinishedScan(FHistory, *ScanOf(FFolder), 1'700'000'100);
    EXPECT_EQ(kept.SaveError, "");
    EXPECT_EQ(kept.Growth, (TScanGrowth{24, 1'700'000'000}));
    EXPECT_EQ(FHistory.List(FFolder).size(), 1u);
}

TEST_F(ScanKeepingTest, AFailedSaveIsLoggedAndTheGrowthStillComes)
{
    WriteFile(FFolder + "/a", std::string(1000, 'a'));
    ASSERT_EQ(KeepFinishedScan(FHistory, *ScanOf(FFolder), 1'700'000'000).SaveError, "");
    // A store whose folder cannot take files: a file in the way of a folder inside it.
    WriteFile(FDir / "blocked", "");
    TScanHistory blocked(FDir / "blocked/history");
    TKeptScan kept = KeepFinishedScan(blocked, *ScanOf(FFolder), 1'700'000'100);
    EXPECT_NE(kept.SaveError, "");
    EXPECT_EQ(kept.Growth, std::nullopt);
    EXPECT_NE(LogText().find("The scan of " + FFolder + " was not kept in the scan history: "), std::string::npos)
        << LogText();

    // An unfinished scan is refused, and said so.
    kept = KeepFinishedScan(FHistory, *TScanner::Create(), 1'700'000'200);
    EXPECT_NE(kept.SaveError, "");
    EXPECT_EQ(FHistory.List(FFolder).size(), 1u);
}

TEST_F(ScanKeepingTest, OpenedScansAreKeptOnceAndMeasuredAgainstTheOneMadeBefore)
{
    // Saved scans opened in any order: each measures against the latest made before it.
    const auto opened = [this](std::int64_t aSize, std::int64_t aMadeAt) {
        WriteFile(FFolder + "/a", std::string(static_cast<std::size_t>(aSize), 'a'));
        const std::shared_ptr<TScanner> scan = ScanOf(FFolder);
        return TScanner::FromResult(scan->StartKey(), scan->Folders(), scan->LargestFiles(), scan->Progress(), 0,
                                    aMadeAt);
    };
    const std::shared_ptr<TScanner> newer = opened(3000, 2'000);
    const std::shared_ptr<TScanner> older = opened(1000, 1'000);

    TKeptScan kept = KeepOpenedScan(FHistory, *newer);
    EXPECT_EQ(kept.Growth, std::nullopt);
    EXPECT_EQ(kept.SaveError, "");
    kept = KeepOpenedScan(FHistory, *older);
    EXPECT_EQ(kept.Growth, std::nullopt); // the newer one was made after it
    kept = KeepOpenedScan(FHistory, *newer);
    EXPECT_EQ(kept.Growth, (TScanGrowth{2000, 1'000}));
    EXPECT_EQ(kept.SaveError, "");
    const std::vector<TSavedScanInfo> saved = FHistory.List(newer->StartKey());
    ASSERT_EQ(saved.size(), 2u); // opening a file again keeps nothing new
    EXPECT_EQ(saved[0].Time, 2'000);
    EXPECT_EQ(saved[1].Time, 1'000);
}

// A scan made with rules, saved to a file and opened here, then the folder scanned here with
// nothing changed, without the rules and with them: nothing grew. The saved scan is kept with the
// saved scans, not among the scans made here, and with its rules.
TEST_F(ScanKeepingTest, ASavedScanOpenedIsNeverWhatAScanMadeHereIsMeasuredAgainst)
{
    WriteFile(FFolder + "/kept", std::string(1000, 'k'));
    WriteFile(FFolder + "/.hidden/left-out", std::string(50'000, 'h'));
    const TScanRules hidden({{TScanRuleKind::rkHidden, {}, true}});
    const std::shared_ptr<TScanner> made = ScanOf(FFolder, 0, hidden);
    TExportCounts counts;
    std::string reason;
    ASSERT_EQ(
        ExportToFile(*made->Files(), made->Rules(), FDir / "saved.json", TExportCompression::ecNone, counts, reason),
        TExportEnd::eeSaved)
        << reason;
    for (const bool withRules : {false, true}) {
        SCOPED_TRACE(withRules ? "with the rules" : "without rules");
        TScanHistory history(FDir / (withRules ? "history-rules" : "history-none"));
        std::string error;
        const std::optional<TOpenedScan> opened = OpenScanFile(FDir / "saved.json", 0, error);
        ASSERT_TRUE(opened) << error;
        ASSERT_TRUE(opened->Rules.has_value());
        EXPECT_EQ(opened->Scanner->RulesFingerprint(), hidden.Fingerprint());
        // Made on this machine, and still kept apart from the scans made here.
        TScanItemInfo item;
        item.Path = opened->Scanner->StartKey();
        item.SavedFrom = FDir / "saved.json";
        item.SavedOn = opened->Host;
        EXPECT_EQ(opened->Host, GetComputerName());
        EXPECT_EQ(ScanHistoryOf(item)->Folder(), AppScanHistory()->OtherMachine(opened->Host)->Folder());
        item.SavedFrom.clear();
        EXPECT_EQ(ScanHistoryOf(item)->Folder(), AppScanHistory()->Folder());
        const std::unique_ptr<TScanHistory> saved = history.OtherMachine(opened->Host);
        EXPECT_EQ(KeepOpenedScan(*saved, *opened->Scanner).SaveError, "");
        EXPECT_EQ(saved->List(made->StartKey()).size(), 1u);
        EXPECT_TRUE(history.List(made->StartKey()).empty()) << "no scan made here";

        const TScanRules rules = withRules ? hidden : TScanRules();
        TKeptScan kept = KeepFinishedScan(history, *ScanOf(FFolder, 0, rules), opened->Scanner->StartedAt() + 60);
        EXPECT_EQ(kept.Growth, std::nullopt);
        kept = KeepFinishedScan(history, *ScanOf(FFolder, 0, rules), opened->Scanner->StartedAt() + 120);
        EXPECT_EQ(kept.Growth, (TScanGrowth{0, opened->Scanner->StartedAt() + 60}));
    }
}

// Saved scans are measured against saved scans made under the same rules; one whose rules are
// not known against none, and it is not kept.
TEST_F(ScanKeepingTest, OpenedScansAreMeasuredOnlyUnderTheSameRules)
{
    WriteFile(FFolder + "/a", std::string(1000, 'a'));
    const std::shared_ptr<TScanner> scan = ScanOf(FFolder);
    const auto opened = [&scan](std::int64_t aMadeAt, const TScanRules& aRules) {
        std::shared_ptr<TScanner> result =
            TScanner::FromResult(scan->StartKey(), scan->Folders(), scan->LargestFiles(), scan->Progress(), 0, aMadeAt);
        result->SetRules(aRules);
        return result;
    };
    const TScanRules hidden({{TScanRuleKind::rkHidden, {}, true}});
    ASSERT_EQ(KeepOpenedScan(FHistory, *opened(1'000, {})).SaveError, "");
    EXPECT_EQ(KeepOpenedScan(FHistory, *opened(2'000, hidden)).Growth, std::nullopt);
    EXPECT_EQ(KeepOpenedScan(FHistory, *opened(3'000, {})).Growth, (TScanGrowth{0, 1'000}));
    EXPECT_EQ(KeepOpenedScan(FHistory, *opened(4'000, hidden)).Growth, (TScanGrowth{0, 2'000}));
    const TKeptScan unknown = KeepOpenedScan(FHistory, *opened(5'000, {}), false);
    EXPECT_EQ(unknown.Growth, std::nullopt);
    EXPECT_EQ(unknown.SaveError, "");
    EXPECT_EQ(FHistory.List(scan->StartKey()).size(), 4u);
}
