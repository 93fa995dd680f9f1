// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen as the user meets it: the list, adding folders, the states of an entry, the
// size control, the drop-down menu, the busy bar, and the computer summary with its reader thread.
#include "ui/drives/DrivesFrame.h"
#include "engine/app/AppSettings.h"
#include "engine/core/AppMessages.h"
#include "engine/core/SavedScanPlace.h"
#include "engine/core/ThreadAffinity.h"
#include "engine/core/TranslationSupport.h"
#include "engine/drives/DriveEntries.h"
#include "engine/drives/ScanKeeping.h"
#include "engine/exchange/ExportIndex.h"
#include "engine/exchange/NcduWriter.h"
#include "engine/history/AppHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/SystemName.h"
#include "support/DialogProbe.h"
#include "support/MessageRecorder.h"
#include "support/ScanIndex.h"
#include "support/TempFolder.h"
#include "support/ThreadAsleep.h"
#include "support/WideTree.h"
#include "ui/app/MainForm.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/drives/ScanGrowthText.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/FolderPicker.h"
#include "ui/results/ResultsFrame.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using testsupport::WhenDialogOpen;

namespace {

constexpr std::int64_t kGB = 1'000'000'000;

TDriveInfo Drive(const std::string& aCaption, const std::string& aPath, std::int64_t aTotal, std::int64_t aFree)
{
    return {aCaption, "fixed disk", aPath, aTotal, aFree, TDriveKind::dkFixed};
}

// Keeps in the program's history, by hand, a scan of aPath (nothing below it) as if made at aTime;
// false also when the history is switched off.
bool KeepEarlierScan(const std::string& aPath, std::int64_t aLimit, std::int64_t aTotal, std::int64_t aTime)
{
    const std::optional<TFolderTree> tree =
        TFolderTree::FromEntries(aPath, {}, {{TFolderTree::kNoParent, "", aTotal, true}});
    TSavedScanInfo info;
    info.Path = aPath;
    info.SizeLimit = aLimit;
    info.Time = aTime;
    std::string error, name;
    return tree && AppScanHistory()->Save(info, *tree, error, &name) && !name.empty();
}

void WriteBytes(const std::string& aPath, std::size_t aCount) { std::ofstream(aPath) << std::string(aCount, 'x'); }

// A scan the test started through the screen. Its walk begins only when the test lets it
// finish, so until then it is "running" for as long as the test needs.
struct TStartedScan {
    std::weak_ptr<TScanner> Scanner;
    std::string Path;
    std::int64_t Limit = 0;
};

} // namespace

class TDrivesFrameTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    std::string FEmpty;
    // A generated wide tree: a walk that lasts long enough to be stopped mid-way.
    std::string FWide;
    std::string FRealScanOf; // the one drive path whose scan really runs (on FWide)
    std::vector<TDriveInfo> FDrives;
    std::vector<std::string> FPicked;
    bool FPickResult = true;
    std::string FPickTitle;
    std::vector<TStartedScan> FStarts;
    std::vector<std::string> FOpened, FInfos;
    std::function<TSmBiosInfo()> FSysInfo;
    TScanProgress FProgress; // what every scan has found, as the screen reads it
    double FNow = 0;         // the screen's clock, in seconds
    std::unique_ptr<TfrDrivesFrame> FFrame;

    std::string TempPath(const char* aName) const
    {
        return (FTemp.path() + QLatin1Char('/') + QLatin1String(aName)).toStdString();
    }

    TDrivesFrameSources Sources()
    {
        TDrivesFrameSources s;
        s.Drives = [this] { return FDrives; };
        s.SystemInfo = FSysInfo ? FSysInfo : [] { return TSmBiosInfo(); };
        s.ComputerName = [] { return std::string("testbox"); };
        s.OsDescription = [] { return std::string("TestOS 1 (Version 1.2, Build 3, 64-bit Edition)"); };
        s.PickFolders = [this](QWidget*, const std::string& aTitle, std::vector<std::string>& aFolders) {
            FPickTitle = aTitle;
            aFolders = FPickResult ? FPicked : std::vector<std::string>();
            return FPickResult;
        };
        s.StartScanner = [this](TScanner& aScanner, const std::string& aPath, std::int64_t aLimit) {
            FStarts.push_back({aScanner.shared_from_this(), aPath, aLimit});
            if (aPath == FRealScanOf)
                aScanner.Scan(FWide, aLimit);
        };
        s.OpenPath = [this](const std::string& aPath) { FOpened.push_back(aPath); };
        s.ShowPathInfo = [this](const std::string& aPath) { FInfos.push_back(aPath); };
        s.ScanProgress = [this](const TScanner&) { return FProgress; };
        // A finished scan's record counts what the test says it found (TreeCounts has its own tests).
        s.RecordCounts = [this](const TFileIndex&) {
            return TTreeCount{
                .Files = FProgress.FFiles, .Folders = FProgress.FFolders, .Unreadable = FProgress.FUnreadable};
        };
        s.Seconds = [this] { return FNow; };
        return s;
    }

    TfrDrivesFrame& Make(bool aManualTicks = true) { return MakeWith(Sources(), aManualTicks); }

    TfrDrivesFrame& MakeWith(TDrivesFrameSources aSources, bool aManualTicks = true)
    {
        FFrame = std::make_unique<TfrDrivesFrame>(nullptr, std::move(aSources));
        FFrame->resize(790, 520);
        FFrame->show();
        if (aManualTicks)
            FFrame->findChild<QTimer*>(QStringLiteral("ProgressTimer"))->stop();
        return *FFrame;
    }

    // Lets a held scan walk aFolder (else an empty folder, which ends at once), and waits for it.
    void Finish(const TStartedScan& aScan, const std::string& aFolder = {})
    {
        const std::shared_ptr<TScanner> scanner = aScan.Scanner.lock();
        QVERIFY(scanner);
        scanner->Scan(aFolder.empty() ? FEmpty : aFolder, aScan.Limit);
        QVERIFY(scanner->Wait());
    }

    QWidget* FileSizeControl() const { return FFrame->findChild<QWidget*>(QStringLiteral("ltFileSize")); }

    int IndexOf(const std::string& aPath) const
    {
        for (int i = 0; i < FFrame->EntryCount(); ++i)
            if (FFrame->EntryInfo(i).Path == aPath)
                return i;
        return -1;
    }

    // Opens the drop-down menu of entry aIndex as its button would, and returns the named action.
    QAction* MenuItem(int aIndex, const char* aName)
    {
        FFrame->PopupButtonClick(FFrame->EntryWidget(aIndex));
        auto* action = FFrame->PopupMenu()->findChild<QAction*>(QLatin1String(aName));
        FFrame->PopupMenu()->hide();
        FFrame->DrivePopupMenuPopup(); // the enabling rules, also when no real popup is shown
        return action;
    }

    // A person's next click on aButton: once the double-click interval since its last change of
    // meaning is over.
    static void ClickAfterDoubleClickInterval(TGradientButton* aButton)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!aButton->IgnoresClicks(), 10000);
        QTest::mouseClick(aButton, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        InstallAppLook();                        // the screen's look is the program's style sheet
        SetUiThread(std::this_thread::get_id()); // debug builds: messages off this thread stop
        qputenv("HOME", FTemp.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (FTemp.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (FTemp.path() + QStringLiteral("/data")).toLocal8Bit()); // the scan history
        FEmpty = TempPath("empty");
        QVERIFY(QDir().mkpath(QString::fromStdString(FEmpty)));
        FWide = TempPath("wide");
        testsupport::MakeWideTree(FWide);
    }

    void init()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB), Drive("Data (/data)", "/data", 200 * kGB, 30 * kGB)};
        FPicked.clear();
        FPickResult = true;
        FStarts.clear();
        FOpened.clear();
        FInfos.clear();
        FSysInfo = nullptr;
        FRealScanOf.clear();
        // Most tests click a button right after it changed; the double-click guard has its own test.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        FProgress = {};
        FNow = 0;
        // Nothing kept, nothing to compare with: a scan's detail line is its counts alone. The
        // history's own tests switch it on.
        std::string error;
        QVERIFY(AppScanHistory()->Clear(error));
        AppSettings().SetKeepHistory(false);
    }

    void cleanup() { FFrame.reset(); }

    QString Detail(int aIndex) const { return FFrame->EntryWidget(aIndex)->Detail(); }

    // The detail line of a scanning drive and folder follows what the scan has found, at most
    // four times a second; a finished one says what it counted; a cancelled one is as before.
    void detailLineShowsWhatTheScanFoundAndWhatItCounted()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB)};
        const std::string folder = TempPath("Photos");
        FPicked = {folder};
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick();
        QCOMPARE(frame.EntryCount(), 2);
        const QString driveBefore = Detail(0);
        const QString folderBefore = Detail(1);
        QCOMPARE(folderBefore, QString::fromStdString(folder));

        FProgress = {0, 1, 0, 0};
        frame.ScanItem(frame.EntryInfo(0));
        frame.ScanItem(frame.EntryInfo(1));
        QCOMPARE(Detail(0), QStringLiteral("0 files, 0 B, 0% found"));
        QCOMPARE(Detail(1), QStringLiteral("0 files, 0 B  \u2014  ") + folderBefore);

        // The share found is the space the files take against the drive's used space.
        FProgress = {1234567, 1000, 5 * kGB, 0};
        FProgress.FAllocated = 5 * kGB;
        FNow = 0.1;
        frame.ProgressTimerTimer();
        QCOMPARE(Detail(0), QStringLiteral("0 files, 0 B, 0% found")); // not yet a quarter second
        FNow = 1.0;
        frame.ProgressTimerTimer();
        QCOMPARE(Detail(0), QStringLiteral("1 234 567 files, 4.66 GB, 10% found"));
        QCOMPARE(frame.EntryWidget(0)->Progress()->Text(), QStringLiteral("Scanning...")); // no estimate yet
        QCOMPARE(Detail(1), QStringLiteral("1 234 567 files, 4.66 GB  \u2014  ") + folderBefore);

        // After a few seconds the drive has an estimate, under its bar: a quarter in 4 s, 12 s to go.
        FProgress.FBytes = 12'500'000'000;
        FProgress.FAllocated = FProgress.FBytes;
        FNow = 4.0;
        frame.ProgressTimerTimer();
        QCOMPARE(Detail(0), QStringLiteral("1 234 567 files, 11.64 GB, 25% found"));
        QCOMPARE(frame.EntryWidget(0)->Progress()->Text(), QStringLiteral("about 15 s left"));
        QVERIFY(frame.EntryInfo(0).Status == TScanItemStatus::isScanInProgress);

        // Done, some folders unreadable: the counts, and how many could not be read.
        FProgress = {1234567, 81234, 40 * kGB, 312};
        Finish(FStarts.at(0));
        frame.ProgressTimerTimer();
        QVERIFY(frame.EntryInfo(0).Status == TScanItemStatus::isScanDone);
        // The warning has its own place on the line; the counts are what the scan text says.
        QCOMPARE(Detail(0), QString::fromStdString(ScanCountsText({1234567, 81234, 40 * kGB, 0})));
        QCOMPARE(frame.EntryWidget(0)->Warning(), QStringLiteral("312 folders could not be read"));
        FProgress.FUnreadable = 0;
        frame.ScanItem(frame.EntryInfo(0)); // a rescan starts without the old estimate
        QCOMPARE(frame.EntryWidget(0)->Progress()->Text(), QStringLiteral("Scanning..."));

        // The folder's scan is cancelled: its line is as before the scan.
        frame.CancelButtonClick(frame.EntryWidget(1));
        QCOMPARE(Detail(1), folderBefore);
        QCOMPARE(driveBefore.isEmpty(), false);
    }

    // A finished scan is kept in the history (a stopped one is not), and its entry says how much the
    // folder grew since the scan kept before it; switched off in the menu, nothing more is kept,
    // though the growth is still measured.
    void finishedScansAreKeptAndTheEntrySaysWhatGrew()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB)};
        const std::string folder = TempPath("growing");
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        WriteBytes(folder + "/a", 1000);
        FPicked = {folder};
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick();
        QSignalSpy kept(&frame, &TfrDrivesFrame::ScanKept);
        QAction* keep = MenuItem(1, "miKeepHistory");
        QVERIFY(keep->isCheckable() && !keep->isChecked());
        keep->trigger();
        QVERIFY(AppSettings().KeepHistory());
        FProgress = {2, 1, 1000, 0};
        const QString counts = QString::fromStdString(ScanCountsText(FProgress));
        const QString path = QStringLiteral("  \u2014  ") + QString::fromStdString(folder);

        // 400 bytes on 2 Dec 2023 (noon UTC: that day in every time zone but the farthest).
        QVERIFY(KeepEarlierScan(folder, 0, 400, 1'701'518'400));
        QVERIFY(KeepEarlierScan(folder, 65536, 100, 1'701'518'500)); // another size limit: not this one's
        const auto scanOnce = [&] {
            if (frame.EntryInfo(1).Status == TScanItemStatus::isScanDone) {
                frame.PopupButtonClick(frame.EntryWidget(1));
                frame.PopupMenu()->hide();
                frame.miRescanClick();
            } else {
                frame.ScanButtonClick(frame.EntryWidget(1));
            }
            Finish(FStarts.back(), folder);
            frame.ProgressTimerTimer();
            QTRY_COMPARE(kept.count(), 1);
            QCOMPARE(kept.takeFirst().at(0).toString(), QString::fromStdString(folder));
        };
        scanOnce();
        QCOMPARE(Detail(1),
                 counts + QStringLiteral(", +") + QString::fromStdString(FormatSize(600)) +
                     QStringLiteral(" since 2 Dec 2023") + path);
        QCOMPARE(AppScanHistory()->List(folder).size(), 3u);

        // A rescan starts without the old words; one that is stopped is not kept.
        frame.PopupButtonClick(frame.EntryWidget(1));
        frame.PopupMenu()->hide();
        frame.miRescanClick();
        QVERIFY(!Detail(1).contains(QStringLiteral("since")));
        frame.CancelButtonClick(frame.EntryWidget(1));
        frame.ProgressTimerTimer();
        QTest::qWait(50);
        QCOMPARE(kept.count(), 0);
        QCOMPARE(AppScanHistory()->List(folder).size(), 3u);

        // Shrunk since the scan a moment ago: a moment of today is said as its time.
        const auto timeOf = [](std::int64_t aUtcSeconds) {
            return QLocale(QStringLiteral("en"))
                .toString(QDateTime::fromSecsSinceEpoch(aUtcSeconds).toLocalTime(), QStringLiteral("HH:mm"));
        };
        std::filesystem::remove(folder + "/a");
        scanOnce();
        QCOMPARE(Detail(1),
                 counts + QStringLiteral(", \u2212") + QString::fromStdString(FormatSize(1000)) +
                     QStringLiteral(" since ") + timeOf(AppScanHistory()->List(folder).at(1).Time) + path);

        // Switched off: the setting is saved, the scan measured but not kept.
        MenuItem(1, "miKeepHistory")->trigger();
        QVERIFY(!AppSettings().KeepHistory());
        QVERIFY(testsupport::ReadFile(TAppSettings::SettingsFileName()).find("KeepHistory=0") != std::string::npos);
        const std::int64_t latest = AppScanHistory()->List(folder).at(0).Time;
        scanOnce();
        QCOMPARE(Detail(1), counts + QStringLiteral(", no change since ") + timeOf(latest) + path);
        QCOMPARE(AppScanHistory()->List(folder).size(), 4u);
        QVERIFY(!MenuItem(1, "miKeepHistory")->isChecked());
    }

    // A saved scan of another machine opens as an entry of its own, named after that machine
    // and the moment; it is kept in that machine's history and compared with its earlier scans
    // (not with this machine's), and nothing is done to the paths it names. A file that is no
    // export leaves no entry and is told; dropped files open, dropped folders are added.
    void savedScansOpenAsEntriesOfTheirMachine()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB)};
        const std::string tree = TempPath("server");
        QVERIFY(QDir().mkpath(QString::fromStdString(tree + "/srv")));
        WriteBytes(tree + "/srv/db", 3000);
        WriteBytes(tree + "/b", 500);
        const std::int64_t dec2 = 1'701'518'400; // 2 Dec 2023, noon UTC
        const auto exportTree = [&](const std::string& aFile, std::int64_t aTime) {
            std::FILE* out = std::fopen(aFile.c_str(), "wb");
            QVERIFY(out);
            TNcduWriter writer(out);
            const TScanRules none;
            writer.Begin("quarvel", "1", aTime, "srv-01", &none);
            TExportCounts counts;
            const auto index = testsupport::IndexOfScan(tree);
            QVERIFY(index && ExportIndex(*index, writer, counts));
            QVERIFY(writer.Finish());
            QCOMPARE(std::fclose(out), 0);
        };
        const std::string older = TempPath("srv-older.json");
        const std::string newer = TempPath("srv-newer.json");
        exportTree(older, dec2);
        WriteBytes(tree + "/srv/db", 5000);
        exportTree(newer, dec2 + 86'400);

        std::string picked = older;
        TDrivesFrameSources sources = Sources();
        sources.PickSavedScan = [&picked](QWidget*, std::string& aFile) {
            aFile = picked;
            return true;
        };
        TfrDrivesFrame& frame = MakeWith(sources);
        AppSettings().SetKeepHistory(true);
        QSignalSpy kept(&frame, &TfrDrivesFrame::ScanKept);
        const auto opened = [&](int aIndex) {
            QCOMPARE(frame.EntryInfo(aIndex).Status, TScanItemStatus::isScanInProgress);
            QTRY_VERIFY_WITH_TIMEOUT(frame.EntryInfo(aIndex).Scanner, 10000);
            frame.ProgressTimerTimer();
            QTRY_COMPARE(kept.count(), 1);
            kept.clear();
            QCOMPARE(frame.EntryInfo(aIndex).Status, TScanItemStatus::isScanDone);
        };

        // From the drop-down part of "Scan Folder...".
        frame.btnScanFolderMenuClick();
        frame.ScanFolderMenu()->hide();
        QAction* open = frame.ScanFolderMenu()->findChild<QAction*>(QStringLiteral("miOpenSavedScan"));
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open Saved Scan..."));
        open->trigger();
        QCOMPARE(frame.EntryCount(), 2);
        opened(1);
        const TScanItemInfo& first = frame.EntryInfo(1);
        QCOMPARE(first.Path, tree);
        QCOMPARE(first.SavedFrom, older);
        QCOMPARE(first.SavedOn, std::string("srv-01"));
        QCOMPARE(first.Scanner->FolderSize(tree), std::optional<std::int64_t>(3500));
        QCOMPARE(first.Scanner->FolderSize(tree + "/srv"), std::optional<std::int64_t>(3000));
        QCOMPARE(first.Scanner->StartedAt(), dec2);
        QVERIFY(frame.EntryWidget(1)->Caption().startsWith(QStringLiteral("srv-01 \u00b7 2 Dec 2023")));
        QVERIFY(CanShowResults(first));
        // A saved scan: not scanned again, opened or saved from here; its folder, which is one here,
        // may be scanned here.
        for (const char* item : {"miRescan", "miOpen", "miInfo", "miSaveScan"})
            QVERIFY2(!MenuItem(1, item)->isEnabled(), item);
        for (const char* item : {"miRescan", "miOpen", "miInfo"})
            QVERIFY2(!MenuItem(1, item)->isVisible(), item);
        QVERIFY(MenuItem(1, "miScanHere")->isVisible() && MenuItem(1, "miScanHere")->isEnabled());
        QVERIFY(MenuItem(1, "miRemove")->isEnabled());

        // The later scan of the same machine and path says what grew since the earlier one.
        frame.OpenSavedScans({newer});
        opened(2);
        QVERIFY2(Detail(2).contains(QStringLiteral("+") + QString::fromStdString(FormatSize(2000)) +
                                    QStringLiteral(" since 2 Dec 2023")),
                 qPrintable(Detail(2)));
        // Opened again, a file's entry is the one listed (brought into view), not a second one.
        frame.OpenSavedScans({older});
        QCOMPARE(frame.EntryCount(), 3);
        QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("lbNotice"))->text(),
                 QStringLiteral("This saved scan is already in the list."));
        // A copy of it under another name is an entry of its own that keeps nothing new; this
        // machine's own history has none of them.
        const std::string olderCopy = TempPath("srv-older-copy.json");
        const std::string newerCopy = TempPath("srv-newer-copy.json");
        std::filesystem::copy_file(older, olderCopy);
        std::filesystem::copy_file(newer, newerCopy);
        frame.OpenSavedScans({olderCopy});
        opened(3);
        QVERIFY2(Detail(3).contains(QStringLiteral("srv-older-copy.json")), qPrintable(Detail(3)));
        QCOMPARE(frame.EntryWidget(3)->toolTip(), QString::fromStdString(olderCopy));
        const std::shared_ptr<TScanHistory> store = ScanHistoryOf(frame.EntryInfo(2));
        QCOMPARE(store->List(tree).size(), 2u);
        QVERIFY(AppScanHistory()->List(tree).empty());
        TfrResultsFrame results;
        results.resize(790, 520);
        results.SetScanInfo(frame.EntryInfo(2));
        QVERIFY(results.Elsewhere());
        QVERIFY(results.Comparing());

        // Not an export: the reason, with where in the file, and no entry.
        const std::string bad = TempPath("bad.json");
        {
            std::ofstream(bad) << R"([1,2,{"progname":"ncdu"},[{"name":"/x"},{"name":)";
        }
        std::vector<std::pair<QString, QString>> told;
        WhenDialogOpen([&told](TAppDialog* aDialog) {
            told.emplace_back(aDialog->txtHeader()->text(), aDialog->txtBody()->text());
            aDialog->Buttons().at(0)->click();
        });
        frame.OpenSavedScans({bad});
        QCOMPARE(frame.EntryCount(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(frame.EntryCount(), 4, 10000);
        QTRY_COMPARE(told.size(), 1u);
        QCOMPARE(told[0].first, QStringLiteral("The saved scan could not be opened"));
        QVERIFY2(told[0].second.contains(QStringLiteral("line 1, column")), qPrintable(told[0].second));

        // Cancelled while it is read: the entry goes at once.
        frame.OpenSavedScans({newerCopy});
        frame.CancelButtonClick(frame.EntryWidget(4));
        QCOMPARE(frame.EntryCount(), 4);
        QTest::qWait(100);
        QCOMPARE(frame.EntryCount(), 4);

        // Dropped: the folder is added, the file opened.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(FEmpty)),
                      QUrl::fromLocalFile(QString::fromStdString(newerCopy))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &drop);
        QCOMPARE(frame.EntryCount(), 6);
        QCOMPARE(frame.EntryInfo(4).Path, FEmpty);
        QVERIFY(frame.EntryInfo(4).SavedFrom.empty());
        opened(5);
        QCOMPARE(frame.EntryInfo(5).SavedFrom, newerCopy);
    }

    // "Save Scan..." writes a finished folder's scan as an export, which opens again as the same
    // scan, shown from its file like any saved scan; its folder can be scanned here.
    void aSavedScanOpensAgainAsTheSameScan()
    {
        FDrives = {};
        const std::string folder = TempPath("tosave");
        QVERIFY(QDir().mkpath(QString::fromStdString(folder + "/sub")));
        WriteBytes(folder + "/sub/a", 1234);
        WriteBytes(folder + "/b", 10);
        FPicked = {folder};
        const std::string file = TempPath("tosave.json");
        std::string offered;
        TDrivesFrameSources sources = Sources();
        sources.StartScanner = [](TScanner& aScanner, const std::string& aPath, std::int64_t aLimit) {
            aScanner.Scan(aPath, aLimit);
        };
        sources.PickSaveFile = [&](QWidget*, const std::string& aName, std::string& aFile) {
            offered = aName;
            aFile = file;
            return true;
        };
        TfrDrivesFrame& frame = MakeWith(sources);
        frame.btnScanFolderClick();
        frame.ScanButtonClick(frame.EntryWidget(0));
        QVERIFY(frame.EntryInfo(0).Scanner->Wait());
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);

        QAction* save = MenuItem(0, "miSaveScan");
        QVERIFY(save->isVisible() && save->isEnabled());
        // A message would mean that something went wrong: it is answered, and the test fails.
        QString told;
        QTimer probe;
        probe.setInterval(5);
        connect(&probe, &QTimer::timeout, &probe, [&told] {
            auto* dialog = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                told = dialog->txtHeader()->text() + QStringLiteral(": ") + dialog->txtBody()->text();
                dialog->Buttons().at(0)->click();
            }
        });
        probe.start();
        save->trigger();
        probe.stop();
        QCOMPARE(told, QString());
        QVERIFY2(offered.starts_with("tosave-") && offered.ends_with(".json"), offered.c_str());
        QVERIFY(std::filesystem::exists(file));

        frame.OpenSavedScans({file});
        QTRY_VERIFY_WITH_TIMEOUT(frame.EntryInfo(1).Scanner, 10000);
        const TScanItemInfo& opened = frame.EntryInfo(1);
        const TScanItemInfo& scanned = frame.EntryInfo(0);
        QCOMPARE(opened.Path, folder);
        QCOMPARE(opened.SavedOn, GetComputerName());
        for (const std::string& key : {folder, folder + "/sub"})
            QCOMPARE(opened.Scanner->FolderSize(key), scanned.Scanner->FolderSize(key));
        QCOMPARE(opened.Scanner->LargestFiles(), scanned.Scanner->LargestFiles());
        // Made here or not, a saved scan is shown from its file and never acted on.
        QVERIFY(ScanIsSaved(opened));
        // Kept with the saved scans of this machine, never among the scans made here.
        QCOMPARE(ScanHistoryOf(opened)->Folder(), AppScanHistory()->OtherMachine(GetComputerName())->Folder());
        QVERIFY(!MenuItem(1, "miOpen")->isEnabled() && !MenuItem(1, "miRescan")->isEnabled());
        frame.ProgressTimerTimer();
        frame.ScanItem(frame.EntryInfo(1)); // what the results screen would ask after a deletion
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanDone);
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);

        // "Scan this folder here" scans the folder's own entry; the saved scan stays as it was.
        QAction* scanHere = MenuItem(1, "miScanHere");
        QVERIFY(scanHere->isVisible() && scanHere->isEnabled());
        scanHere->trigger();
        QCOMPARE(frame.EntryCount(), 2);
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanInProgress);
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanDone);
        QVERIFY(ScanIsSaved(frame.EntryInfo(1)));
        QVERIFY(frame.EntryInfo(0).Scanner->Wait());
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);

        // A saved scan whose folder is not here offers nothing to scan.
        std::filesystem::remove_all(folder);
        QVERIFY(!MenuItem(1, "miScanHere")->isEnabled());
        QVERIFY(!MenuItem(1, "miScanHere")->toolTip().isEmpty());
    }

    // A scan that cannot start, or whose walk throws, ends: the entry says why until it is scanned
    // again, the user is told, and the size slider is free again.
    void aScanThatFailsEndsWithItsReason()
    {
        FDrives = {};
        const std::string folder = TempPath("fails");
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        FPicked = {folder};
        TDrivesFrameSources sources = Sources();
        sources.StartScanner = [](TScanner& aScanner, const std::string& aPath, std::int64_t aLimit) {
            aScanner.Scan(aPath, aLimit);
        };
        TfrDrivesFrame& frame = MakeWith(sources);
        frame.btnScanFolderClick();
        const auto* slider = frame.findChild<QSlider*>(QStringLiteral("tbFileSize"));
        for (const auto& [fault, failure] :
             {std::pair{TScanner::TInjectedFault::ifNoThread, TScanner::TFailure::sfNoThread},
              std::pair{TScanner::TInjectedFault::ifWalkThrows, TScanner::TFailure::sfNoMemory}}) {
            TScanner::InjectFault(fault);
            frame.ScanButtonClick(frame.EntryWidget(0));
            TScanner::InjectFault(TScanner::TInjectedFault::ifNone);
            QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanInProgress);
            QVERIFY(!slider->isEnabled());
            QVERIFY(frame.EntryInfo(0).Scanner->Wait() == false);
            QString told;
            WhenDialogOpen([&told](TAppDialog* aDialog) {
                told = aDialog->txtBody()->text();
                aDialog->Buttons().at(0)->click();
            });
            frame.ProgressTimerTimer();
            QTRY_VERIFY(!told.isEmpty());
            QVERIFY2(told.contains(QStringLiteral("memory or threads")), qPrintable(told));
            QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isReadyForScan);
            QCOMPARE(frame.EntryWidget(0)->Warning(), QString::fromStdString(ScanFailedText(failure)));
            QVERIFY(slider->isEnabled());
        }
        // Scanned again, it finishes and says nothing of the failure.
        frame.ScanButtonClick(frame.EntryWidget(0));
        QVERIFY(frame.EntryInfo(0).Scanner->Wait());
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);
        QCOMPARE(frame.EntryWidget(0)->Warning(), QString());
    }

    // "Clear history..." asks first; it says something afterwards only when it failed.
    void clearHistoryAsksFirstAndSaysOnlyWhenItFails()
    {
        Make();
        AppSettings().SetKeepHistory(true);
        QVERIFY(KeepEarlierScan(FEmpty, 0, 1, 1'701'518'400));
        std::vector<std::pair<QString, QString>> asked; // header and text of every dialog shown
        // Answers the next dialogs with these buttons (0: the first), one after the other.
        std::function<void(const std::vector<int>&)> answer = [&asked, &answer](const std::vector<int>& aButtons) {
            WhenDialogOpen([&asked, &answer, aButtons](TAppDialog* aDialog) {
                asked.emplace_back(aDialog->txtHeader()->text(), aDialog->txtBody()->text());
                aDialog->Buttons().at(static_cast<std::size_t>(aButtons.front()))->click();
                if (aButtons.size() > 1)
                    answer(std::vector<int>(aButtons.begin() + 1, aButtons.end()));
            });
        };
        QAction* clear = MenuItem(0, "miClearHistory");
        QCOMPARE(clear->text(), QStringLiteral("Clear history..."));
        answer({1}); // "No"
        clear->trigger();
        QCOMPARE(asked.size(), 1u);
        QVERIFY(asked[0].second.contains(QStringLiteral("Remove every scan kept in the scan history?")));
        QCOMPARE(AppScanHistory()->ListAll().size(), 1u);
        answer({0}); // "Yes"
        clear->trigger();
        QCOMPARE(asked.size(), 2u);
        QCOMPARE(AppScanHistory()->ListAll().size(), 0u);

        // The history's folder is a file: the failure is told, with the reason.
        const std::string folder = AppScanHistory()->Folder();
        std::filesystem::remove_all(folder);
        WriteBytes(folder, 1);
        const auto restore = qScopeGuard([&folder] {
            std::filesystem::remove(folder);
            std::filesystem::create_directories(folder);
        });
        answer({0, 0}); // the question, then the error
        clear->trigger();
        QCOMPARE(asked.size(), 4u);
        QCOMPARE(asked[3].first, QStringLiteral("The scan history could not be cleared"));
        QVERIFY(asked[3].second.contains(QString::fromStdString(folder)));
    }

    // The change with its sign, and the day of the scan compared with: the year only when it is
    // not this one.
    void growthTexts()
    {
        const std::int64_t dec2 = 1'701'518'400; // 2 Dec 2023, noon UTC
        const std::int64_t today = TScanHistory::NowUtcSeconds();
        // A moment of today is said as its time, of another year with the year.
        const QString todayText =
            QLocale(QStringLiteral("en"))
                .toString(QDateTime::fromSecsSinceEpoch(today).toLocalTime(), QStringLiteral("HH:mm"));
        const struct {
            TScanGrowth Growth;
            QString Text;
        } cases[] = {
            {{0, today}, QStringLiteral("no change since ") + todayText},
            {{3'650'722'201, dec2},
             QStringLiteral("+%1 since 2 Dec 2023").arg(QString::fromStdString(FormatSize(3'650'722'201)))},
            {{-300, dec2}, QStringLiteral("\u2212%1 since 2 Dec 2023").arg(QString::fromStdString(FormatSize(300)))},
        };
        for (const auto& c : cases)
            QCOMPARE(ScanGrowthText(c.Growth), c.Text);
    }

    // A folder of a finished scan scanned again on the results screen: the entry takes the new
    // scanner and keeps the whole scan's counts (the new one knows its folder's walk only).
    void aRefreshedScanHandsItsScannerToTheEntry()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB)};
        TfrDrivesFrame& frame = Make();
        FProgress = {1000, 50, 4 * kGB, 3};
        frame.ScanItem(frame.EntryInfo(0));
        Finish(FStarts.at(0));
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryWidget(0)->Warning(), QStringLiteral("3 folders could not be read"));
        const QString counts = Detail(0);

        TScanItemInfo refreshed = frame.EntryInfo(0);
        refreshed.Scanner = TScanner::Create();
        SendAppMessage<TScanRefreshedMessage>(nullptr, refreshed);
        QCOMPARE(frame.EntryInfo(0).Scanner, refreshed.Scanner);
        FProgress = {7, 1, 100, 0}; // what the folder's walk saw
        frame.ProgressTimerTimer();
        QCOMPARE(Detail(0), counts);
        QCOMPARE(frame.EntryWidget(0)->Warning(), QString()); // the refreshed scan's own count

        // Another entry's path, or an entry not done, is left alone.
        refreshed.Path = "/elsewhere";
        refreshed.Scanner = TScanner::Create();
        SendAppMessage<TScanRefreshedMessage>(nullptr, refreshed);
        QVERIFY(frame.EntryInfo(0).Scanner != refreshed.Scanner);
    }

    // A line too narrow for the counts whole drops their folders before it cuts them, so that the
    // rules they were made with stay in view (in Russian at the design size, the usual case).
    void theRulesStayInViewWhenTheCountsAreLong()
    {
        TDriveDetailLine line;
        const QString full = QStringLiteral("3 839 файлов в 244 папках, 4 правила");
        const QString shorter = QStringLiteral("3 839 файлов, 4 правила");
        line.SetParts(full, QString(), QString());
        line.SetCountsShort(shorter);
        const QFontMetrics m(line.font());
        line.resize(m.horizontalAdvance(full) + 4, 24);
        QCOMPARE(line.Look().Counts, full);
        line.resize(m.horizontalAdvance(shorter) + 4, 24);
        QCOMPARE(line.Look().Counts, shorter);
        line.resize(m.horizontalAdvance(shorter) / 2, 24);
        QVERIFY(line.Look().Counts.endsWith(QChar(0x2026))); // then cut at its end, as before
    }

    // The counts and the warning of unreadable folders are never cut while the path is: in
    // Russian, at the design size, with a long path, while scanning and once done; also when the
    // counts' text grows longer than today's.
    void warningsStayInViewInRussian()
    {
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage("ru");
        const auto backToEnglish = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        FDrives = {Drive("Система (/)", "/", 100 * kGB, 50 * kGB)};
        const std::string folder = TempPath("Фотографии "
                                            "из отпуска 2024/"
                                            "a rather long folder name that goes on/and on and on");
        FPicked = {folder};
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick();
        frame.ScanItem(frame.EntryInfo(0));
        frame.ScanItem(frame.EntryInfo(1));
        QCoreApplication::processEvents();

        // Everything on the line lies inside it and apart; the counts and the warning are whole.
        const auto checkLine = [&folder](TDriveListItem* aItem, bool aPath, bool aWords = true) {
            const TDriveDetailLine* line = aItem->DetailLine();
            const TDriveDetailLine::TLook look = line->Look();
            const QRect inside = line->rect();
            // The counts are whole (or without their folders), or cut at their end once the path
            // has given way.
            QVERIFY2(look.Counts == line->Counts() || look.Counts == line->CountsShort() ||
                         (look.Path.isEmpty() && look.Counts.endsWith(QChar(0x2026))),
                     qPrintable(look.Counts));
            QVERIFY(look.CountsRect.right() <= inside.right());
            QVERIFY(!line->Warning().isEmpty());
            QVERIFY(!look.MarkRect.isEmpty());
            QVERIFY(inside.contains(look.MarkRect));
            QVERIFY(look.CountsRect.right() < look.MarkRect.left());
            // Beside the mark the warning's words, whole, or the number of folders; the words are
            // always the mark's tool tip.
            if (aWords)
                QVERIFY(look.WarningText == line->Warning() || look.WarningText == line->WarningShort());
            else
                QVERIFY(look.WarningText.isEmpty() || look.WarningText == line->WarningShort());
            QVERIFY(look.WarningRect.right() <= inside.right());
            QVERIFY(look.PixelSize >= TDriveDetailLine::kMinPixels);
            // A folder's path has moved up beside its caption, cut in the middle.
            QCOMPARE(aItem->PathOnCaptionLine(), aPath);
            if (aPath) {
                const QString shown = aItem->ShownCaption();
                QVERIFY(shown.startsWith(aItem->Caption() + QStringLiteral("  \u2014  /")));
                QVERIFY(shown.contains(QChar(0x2026)));
                QVERIFY(shown.endsWith(QString::fromStdString(folder).right(3)));
                QVERIFY(look.Path.isEmpty());
            }
        };

        FProgress = {1234567, 81234, 40 * kGB, 7};
        FNow = 1.0;
        frame.ProgressTimerTimer();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(frame.EntryWidget(i)->DetailLine()->Counts().contains(QStringLiteral("1 234 567")));
            checkLine(frame.EntryWidget(i), i == 1);
        }

        FProgress = {1234567, 81234, 40 * kGB, 312};
        Finish(FStarts.at(0));
        Finish(FStarts.at(1));
        frame.ProgressTimerTimer();
        for (int i = 0; i < 2; ++i) {
            TDriveListItem* item = frame.EntryWidget(i);
            QVERIFY(frame.EntryInfo(i).Status == TScanItemStatus::isScanDone);
            QCOMPARE(item->Warning(), QString::fromStdString(UnreadableText(312)));
            QVERIFY(!item->DetailLine()->Counts().contains(item->Warning())); // said once, in its own place
            checkLine(item, i == 1);
        }
        QCOMPARE(frame.EntryWidget(0)->DetailLine()->WarningShort(), QStringLiteral("312"));
        QHelpEvent tip(QEvent::ToolTip, frame.EntryWidget(0)->DetailLine()->Look().MarkRect.center(), QPoint());
        QVERIFY(QCoreApplication::sendEvent(frame.EntryWidget(0)->DetailLine(), &tip));
        QCOMPARE(QToolTip::text(), frame.EntryWidget(0)->Warning()); // the mark's tool tip says it in words
        QToolTip::hideText();

        // A longer count text (a size limit's "counted of seen") still stays whole, with the mark
        // and its tool tip.
        TDriveListItem* item = frame.EntryWidget(1);
        item->SetTexts(item->Caption(),
                       QStringLiteral("учтено 1 234 567 из 2 345 678 "
                                      "файлов, 1,2 ТБ"),
                       item->Warning(), QString::fromStdString(folder), QStringLiteral("312"));
        checkLine(item, true, false);
    }

    void listsEveryDriveOnceWithItsUsedSpace()
    {
        FDrives = {Drive(" (/)", "/", 100 * kGB, 50 * kGB), Drive("Data (/data)", "/data", 100 * kGB, 15 * kGB),
                   Drive("Full (/full)", "/full", 100 * kGB, 5 * kGB), Drive("Again (/DATA)", "/DATA", 1, 0)};
        TfrDrivesFrame& frame = Make();
        QCOMPARE(frame.EntryCount(), 4); // "/DATA" and "/data" are two folders here

        struct TRow {
            const char* Path;
            std::uint32_t Text;
            std::uint32_t From;
            float Used;
        };
        const TRow rows[] = {{"/", 0xFF939393, 0xFF008000, 0.5f},
                             {"/data", 0xFFFF8C00, 0xFFFF8C00, 0.85f},
                             {"/full", 0xFFFF0000, 0xFF8B0000, 0.95f}};
        for (int i = 0; i < 3; ++i) {
            const TScanItemInfo& info = frame.EntryInfo(i);
            QCOMPARE(info.Path, std::string(rows[i].Path));
            QVERIFY(info.DriveInfo.has_value()); // the entry's own copy
            QCOMPARE(info.DriveInfo->Path, info.Path);
            QCOMPARE(info.DriveInfo->Caption, FDrives[static_cast<std::size_t>(i)].Caption);
            QCOMPARE(info.Status, TScanItemStatus::isReadyForScan);
            QVERIFY(!info.Scanner);

            TDriveListItem* item = frame.EntryWidget(i);
            QCOMPARE(item->Caption(), QString::fromStdString(FDrives[static_cast<std::size_t>(i)].Caption));
            QCOMPARE(item->Detail(), QString::fromStdString(FormatSize(100 * kGB) + " fixed disk"));
            QCOMPARE(item->ScanButton()->text(), QStringLiteral("Scan"));
            QVERIFY(item->PopupButton()->isVisible());
            TDriveBar* bar = item->Progress();
            QVERIFY(bar->isVisible());
            const std::int64_t used = static_cast<std::int64_t>(rows[i].Used * 100) * kGB;
            QCOMPARE(bar->Text(), QString::fromStdString(FormatSize(used)));
            QCOMPARE(bar->TextAlignment(), Qt::AlignRight);
            QCOMPARE(bar->TextColour(), QColor::fromRgba(rows[i].Text));
            QCOMPARE(bar->GradientBottom(), QColor::fromRgba(rows[i].From));
            QCOMPARE(bar->LeftMargin(), 0.0);
            QCOMPARE(bar->RightMargin(), bar->TrackWidth() - std::round(rows[i].Used * bar->TrackWidth()));
        }

        auto* scanFolder = frame.findChild<TGradientButton*>(QStringLiteral("btnScanFolder"));
        QCOMPARE(scanFolder->width(), QFontMetrics(scanFolder->font()).horizontalAdvance(scanFolder->text()) + 20);
        QCOMPARE(scanFolder->text(), QStringLiteral("Scan Folder..."));
        // The buttons' colours are the style sheet's, by object name.
        QCOMPARE(scanFolder->property("gradientTop").value<QColor>(), QColor(0x3B, 0x40, 0x48));
        QCOMPARE(frame.EntryWidget(0)->ScanButton()->property("hoverBottom").value<QColor>(), QColor(0x7F, 0xD6, 0xD6));
        QCOMPARE(frame.EntryWidget(0)->CancelButton()->property("textColor").value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
    }

    void addsFoldersAndSaysWhenOneIsListedAlready()
    {
        TfrDrivesFrame& frame = Make();
        auto* notice = frame.findChild<QLabel*>(QStringLiteral("lbNotice"));
        const std::string photos = TempPath("Photos");
        const std::string other = TempPath("Other");
        // Two names that are not UTF-8 are different folders even though neither can be shown.
        const std::string raw1 = TempPath("raw") + "\xff";
        const std::string raw2 = TempPath("raw") + "\xfe";
        // Letter case makes a different folder on Linux; a drive root or a path again does not.
        FPicked = {photos, TempPath("photos"), photos, other, raw1, raw2, "/"};
        QVERIFY(!notice->isVisible());
        frame.btnScanFolderClick();
        QCOMPARE(FPickTitle, std::string("Select one or more folders"));
        QCOMPARE(frame.EntryCount(), 7);
        const std::vector<std::string> added{photos, TempPath("photos"), other, raw1, raw2};
        for (std::size_t i = 0; i < added.size(); ++i)
            QCOMPARE(frame.EntryInfo(2 + static_cast<int>(i)).Path, added[i]);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("This folder is a drive that is already in the list."));

        const TScanItemInfo& info = frame.EntryInfo(2);
        QVERIFY(!info.DriveInfo);
        QCOMPARE(info.Status, TScanItemStatus::isReadyForScan);
        QCOMPARE(frame.EntryWidget(2)->Caption(), QStringLiteral("Folder"));
        QCOMPARE(frame.EntryWidget(2)->Detail(), QString::fromStdString(photos));
        QVERIFY(!frame.EntryWidget(2)->Progress()->isVisible()); // folders show no bar while idle
        QVERIFY(FStarts.empty());                                // nothing scans by itself

        // An added folder again: nothing new, and the notice says so, then goes by itself.
        frame.findChild<QTimer*>(QStringLiteral("NoticeTimer"))->setInterval(50);
        FPicked = {other};
        frame.btnScanFolderClick();
        QCOMPARE(frame.EntryCount(), 7);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("This folder is already in the list."));
        QVERIFY(notice->geometry().intersects(frame.findChild<QScrollArea*>(QStringLiteral("DriveList"))->geometry()));
        QTRY_VERIFY(!notice->isVisible());

        // A cancelled picker changes nothing and says nothing.
        FPickResult = false;
        FPicked = {TempPath("New")};
        frame.btnScanFolderClick();
        QCOMPARE(frame.EntryCount(), 7);
        QVERIFY(!notice->isVisible());
    }

    void aFolderJustAddedIsScrolledIntoView()
    {
        TfrDrivesFrame& frame = Make();
        auto* list = frame.findChild<QScrollArea*>(QStringLiteral("DriveList"));
        const auto shown = [list](QWidget* aEntry) {
            const QRect place(aEntry->mapTo(list->viewport(), QPoint(0, 0)), aEntry->size());
            return list->viewport()->rect().contains(place);
        };
        for (int i = 0; i < 12; ++i)
            FPicked.push_back(TempPath("many") + std::to_string(i));
        frame.btnScanFolderClick();
        QCOMPARE(frame.EntryCount(), 14);
        QVERIFY(shown(frame.EntryWidget(13)) && !shown(frame.EntryWidget(0)));
        // Choosing a listed one again brings that entry into view.
        FPicked = {"/"};
        frame.btnScanFolderClick();
        QVERIFY(shown(frame.EntryWidget(0)) && !shown(frame.EntryWidget(13)));
    }

    // A folder's path takes the room of the bar it shows only while it scans.
    void aFolderPathUsesTheRoomThereIs()
    {
        FPicked = {TempPath("Photos of the summer of 2024, sorted")};
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick();
        TDriveListItem* item = frame.EntryWidget(frame.EntryCount() - 1);
        QCoreApplication::processEvents();
        QVERIFY2(!item->DetailLine()->Look().PathCut, qPrintable(item->DetailLine()->Look().Path));
        frame.ScanButtonClick(item); // scanning: the bar is back, and the path gives way to it
        QCoreApplication::processEvents();
        QVERIFY(item->Progress()->isVisible());
        QVERIFY(item->findChild<QLabel*>(QStringLiteral("text"))->geometry().right() < item->Progress()->x());
    }

    // Tab goes through the entries' buttons from the top, then the bottom band; the button with
    // the focus draws the amber ring, and one scrolled out of view comes into view first.
    void tabShowsWhereTheFocusIsAndBringsItIntoView()
    {
        for (int i = 0; i < 8; ++i)
            FPicked.push_back(TempPath("tabbed") + std::to_string(i));
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick();
        QCOMPARE(frame.EntryCount(), 10);
        QApplication::setActiveWindow(&frame);
        QTRY_VERIFY(frame.isActiveWindow());
        const auto ringPixels = [](QWidget* aWidget) {
            const QImage image = aWidget->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixel(x, y) == kFocusRingColor ? 1 : 0;
            return count;
        };
        auto* list = frame.findChild<QScrollArea*>(QStringLiteral("DriveList"));
        const auto shown = [list](QWidget* aWidget) {
            const QRect place(aWidget->mapTo(list->viewport(), QPoint(0, 0)), aWidget->size());
            return list->viewport()->rect().contains(place);
        };
        // The order: each entry's "Scan" and its drop-down, top to bottom.
        std::vector<QWidget*> expected;
        for (int i = 0; i < frame.EntryCount(); ++i) {
            expected.push_back(frame.EntryWidget(i)->ScanButton());
            expected.push_back(frame.EntryWidget(i)->PopupButton());
        }
        expected.push_back(frame.findChild<QWidget*>(QStringLiteral("btnScanFolder")));
        frame.EntryWidget(0)->ScanButton()->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QCOMPARE(focus, expected[i]);
            if (i < expected.size() - 1)
                QVERIFY2(shown(focus), qPrintable(QString::number(i)));
            QVERIFY(ringPixels(focus) > 0);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(ringPixels(expected[0]), 0); // only the control with the focus
        // Back to the top with Shift+Tab: the first entry comes back into view.
        expected[0]->setFocus(Qt::BacktabFocusReason);
        QVERIFY(shown(expected[0]));
        // Space on the focused button does what a click does: the entry's scan starts.
        QTest::keyClick(expected[0], Qt::Key_Space);
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanInProgress);
    }

    void aFolderNameThatIsNotUtf8SurvivesThePickerAndTheScan()
    {
        namespace fs = std::filesystem;
        // A folder with a name that is not UTF-8 holding one file of a known size.
        const std::string parent = TempPath("picker");
        const std::string raw = parent + "/raw\xff";
        fs::create_directories(fs::path(raw + "/inner"));
        std::ofstream(raw + "/inner/data.bin", std::ios::binary) << std::string(1234, 'x');
        std::ofstream(raw + "/top.bin", std::ios::binary) << std::string(100, 'y');
        // Names that the dialog shows alike cannot be told apart; a name that is not UTF-8 in the
        // middle of a path is found too; a readable name comes back as it is.
        const std::string twins = TempPath("twins");
        // QTemporaryDir cannot see these names to remove them.
        const auto removeTrees = qScopeGuard([parent, twins] {
            std::error_code ignored;
            fs::remove_all(fs::path(parent), ignored);
            fs::remove_all(fs::path(twins), ignored);
        });
        fs::create_directories(fs::path(twins + "/a\xff"));
        fs::create_directories(fs::path(twins + "/a\xfe"));
        fs::create_directories(fs::path(parent + "/mid\xfe/sub"));
        QCOMPARE(PickedFolderPath(QFile::decodeName(QByteArray::fromStdString(twins + "/a\xff"))), std::nullopt);
        QCOMPARE(PickedFolderPath(QFile::decodeName(QByteArray::fromStdString(parent + "/mid\xfe/sub"))),
                 std::optional<std::string>(parent + "/mid\xfe/sub"));
        QCOMPARE(PickedFolderPath(QString::fromStdString(TempPath("Ünïcode"))),
                 std::optional<std::string>(TempPath("Ünïcode")));

        // The user picks the folder in the real dialog, which shows its name with a replacement
        // character; the real scanner walks it.
        TDrivesFrameSources sources = Sources();
        sources.PickFolders = nullptr;
        sources.StartScanner = nullptr;
        FFrame = std::make_unique<TfrDrivesFrame>(nullptr, sources);
        TfrDrivesFrame& frame = *FFrame;
        // Qt's own listing leaves such a name out; it can be typed or pasted as Qt would show it.
        const QString shown = QFile::decodeName(QByteArrayLiteral("raw\xff"));
        QCOMPARE(shown, QStringLiteral("raw") + QChar(QChar::ReplacementCharacter));
        bool picked = false;
        QTimer::singleShot(0, &frame, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(parent)));
            dialog->selectFile(shown);
            static_cast<QDialog*>(dialog)->accept(); // the picker's own accept, as "Choose" calls it
            picked = dialog->result() == QDialog::Accepted;
        });
        frame.btnScanFolderClick();
        QVERIFY(picked);
        QCOMPARE(frame.EntryCount(), 3);
        QCOMPARE(frame.EntryInfo(2).Path, raw);
        QCOMPARE(frame.EntryWidget(2)->Detail(), QFile::decodeName(QByteArray::fromStdString(raw)));
        QVERIFY(frame.EntryWidget(2)->Detail().contains(QChar(QChar::ReplacementCharacter)));
        frame.ScanItem(frame.EntryInfo(2));
        QTRY_VERIFY_WITH_TIMEOUT(frame.EntryInfo(2).Status == TScanItemStatus::isScanDone, 10000);
        QCOMPARE(frame.EntryInfo(2).Scanner->FolderSize(raw), std::optional<std::int64_t>(1334));
        QCOMPARE(frame.EntryInfo(2).Scanner->FolderSize(raw + "/inner"), std::optional<std::int64_t>(1234));
        QCOMPARE(frame.EntryInfo(2).Path, raw); // shown lossily, never changed
    }

    void aRescanGoesBackToTheResultsUnlessTheUserLeft()
    {
        TfrDrivesFrame& frame = Make();
        testsupport::TMessageRecorder<TRescanDoneMessage> back;
        frame.ScanItem(frame.EntryInfo(1));
        QCOMPARE(FStarts.size(), std::size_t(1));
        frame.ProgressTimerTimer();
        QCOMPARE(back.Count(), 0); // not before it is done
        Finish(FStarts.at(0));
        frame.ProgressTimerTimer();
        QCOMPARE(back.Count(), 1);
        QCOMPARE(back.Values[0].Path, std::string("/data"));
        QCOMPARE(back.Values[0].Status, TScanItemStatus::isScanDone);
        frame.ProgressTimerTimer();
        QCOMPARE(back.Count(), 1); // once

        // The user went to another screen while it ran: no return.
        frame.ScanItem(frame.EntryInfo(1));
        frame.hide();
        frame.show();
        Finish(FStarts.at(1));
        frame.ProgressTimerTimer();
        QCOMPARE(back.Count(), 1);
        // Nor for a scan the user started here.
        QTest::mouseClick(frame.EntryWidget(0)->ScanButton(), Qt::LeftButton);
        Finish(FStarts.at(2));
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);
        QCOMPARE(back.Count(), 1);
    }

    void entryStatesFollowTheTable()
    {
        TfrDrivesFrame& frame = Make();
        testsupport::TMessageRecorder<TShowResultsMessage> shown;
        TDriveListItem* item = frame.EntryWidget(1);

        // ready -> scanning, by the scan button
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QCOMPARE(FStarts.size(), std::size_t(1));
        QCOMPARE(FStarts[0].Path, std::string("/data"));
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanInProgress);
        QVERIFY(item->CancelAlternative()->isVisible());
        QVERIFY(!item->ScanAlternative()->isVisible()); // no drop-down while scanning
        QCOMPARE(item->CancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(item->Progress()->Text(), QStringLiteral("Scanning..."));
        QCOMPARE(item->Progress()->TextAlignment(), Qt::AlignLeft);
        QCOMPARE(item->Progress()->GradientBottom(), QColor(0xFF008B8B));
        QVERIFY(!FileSizeControl()->isEnabled());

        // scanning -> ready, by cancel; the stopped scanner stays until the next scan
        const std::shared_ptr<TScanner> first = FStarts[0].Scanner.lock();
        QTest::mouseClick(item->CancelButton(), Qt::LeftButton);
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isReadyForScan);
        QCOMPARE(frame.EntryInfo(1).Scanner, first);
        QVERIFY(item->ScanAlternative()->isVisible());
        QCOMPARE(item->ScanButton()->text(), QStringLiteral("Scan"));
        QCOMPARE(item->Progress()->TextAlignment(), Qt::AlignRight); // the used-space bar again
        QVERIFY(FileSizeControl()->isEnabled());
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isReadyForScan);

        // ready -> scanning -> done
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QCOMPARE(FStarts.size(), std::size_t(2));
        QVERIFY(frame.EntryInfo(1).Scanner != first);
        Finish(FStarts[1]);
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanInProgress); // until the timer looks
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanDone);
        QCOMPARE(item->ScanButton()->text(), QStringLiteral("View"));
        QVERIFY(item->PopupButton()->isVisible());
        QVERIFY(FileSizeControl()->isEnabled());

        // done: "View" shows the results with a copy that shares the scanner
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QCOMPARE(shown.Values.size(), std::size_t(1));
        QCOMPARE(shown.Senders[0], static_cast<const void*>(&frame));
        QCOMPARE(shown.Values[0].Path, std::string("/data"));
        QCOMPARE(shown.Values[0].Scanner, frame.EntryInfo(1).Scanner);
        QVERIFY(shown.Values[0].DriveInfo.has_value()); // the drive record travels with the copy
        QCOMPARE(shown.Values[0].DriveInfo->Path, frame.EntryInfo(1).DriveInfo->Path);
        QCOMPARE(shown.Values[0].DriveInfo->FreeSpace, frame.EntryInfo(1).DriveInfo->FreeSpace);
        QCOMPARE(FStarts.size(), std::size_t(2)); // and starts nothing

        // done -> scanning, by "Rescan"; ready -> scanning, by ScanItem
        QAction* rescan = MenuItem(1, "miRescan");
        QVERIFY(rescan->isEnabled());
        rescan->trigger();
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanInProgress);
        QCOMPARE(FStarts.size(), std::size_t(3));
        frame.ScanItem(frame.EntryInfo(0));
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanInProgress);
        QCOMPARE(FStarts.size(), std::size_t(4));
    }

    void aButtonThatChangedItsMeaningIgnoresTheRestOfADoubleClick()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(300);
        TfrDrivesFrame& frame = Make();
        testsupport::TMessageRecorder<TShowResultsMessage> shown;
        TDriveListItem* item = frame.EntryWidget(1);

        // "Scan" turns into "Cancel" under the cursor: the second click does not cancel.
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QTest::mouseDClick(item->CancelButton(), Qt::LeftButton);
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanInProgress);
        ClickAfterDoubleClickInterval(item->CancelButton()); // a click of its own does
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isReadyForScan);
        // Nor does a double-click on "Cancel" start a new scan.
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QCOMPARE(FStarts.size(), std::size_t(1));

        // A small folder is done before the second click: "View" does not open the results yet.
        ClickAfterDoubleClickInterval(item->ScanButton());
        QCOMPARE(FStarts.size(), std::size_t(2));
        Finish(FStarts[1]);
        frame.ProgressTimerTimer();
        QCOMPARE(item->ScanButton()->text(), QStringLiteral("View"));
        QTest::mouseDClick(item->ScanButton(), Qt::LeftButton);
        QVERIFY(shown.Values.empty());
        ClickAfterDoubleClickInterval(item->ScanButton());
        QCOMPARE(shown.Values.size(), std::size_t(1));
        // A button whose meaning stays answers at once, the other entries too.
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        QCOMPARE(shown.Values.size(), std::size_t(2));
        QTest::mouseClick(frame.EntryWidget(0)->ScanButton(), Qt::LeftButton);
        QCOMPARE(FStarts.size(), std::size_t(3));
    }

    void theSizeTrackBarStaysInPlaceForEveryStep()
    {
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        const auto backToEnglish = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        for (const char* language : {"en", "de", "ru"}) {
            LanguageController().SetCurrentLanguage(language);
            TfrDrivesFrame& frame = Make();
            auto* slider = frame.findChild<QSlider*>(QStringLiteral("tbFileSize"));
            QRect first;
            for (int step = 0; step < kFileSizeStepCount; ++step) {
                slider->setValue(step);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QRect place(slider->mapTo(&frame, QPoint(0, 0)), slider->size());
                if (step == 0)
                    first = place;
                QVERIFY2(place == first,
                         qPrintable(QStringLiteral("%1 step %2").arg(QLatin1String(language)).arg(step)));
                QVERIFY(place.right() < frame.width());
            }
        }
    }

    void atTheSizeFloorNothingIsDrawnOverAnythingElse()
    {
        FDrives.push_back(
            Drive("A drive with a rather long label (/media/ann/long)", "/media/ann/long", 64 * kGB, kGB));
        TfrDrivesFrame& frame = Make();
        FPicked = {TempPath("Photos")};
        frame.btnScanFolderClick();
        frame.ScanItem(frame.EntryInfo(1));
        for (const QSize size : {QSize(320, 240), QSize(500, 300), QSize(790, 520)}) {
            frame.resize(size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // Every pair of visible siblings, at every level, keeps apart.
            QList<QWidget*> parents = frame.findChildren<QWidget*>();
            parents << &frame;
            for (QWidget* parent : parents) {
                if (!parent->isVisible())
                    continue;
                QList<QWidget*> kids;
                for (QObject* child : parent->children())
                    if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible() && !w->isWindow())
                        kids << w;
                for (qsizetype a = 0; a < kids.size(); ++a)
                    for (qsizetype b = a + 1; b < kids.size(); ++b)
                        QVERIFY2(
                            !kids[a]->geometry().intersects(kids[b]->geometry()),
                            qPrintable(QStringLiteral("%1x%2: %3 over %4 in %5")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(kids[a]->objectName(), kids[b]->objectName(), parent->objectName())));
            }
        }
        // Small, the screen gives way sideways and scrolls upright to every part of itself.
        frame.resize(320, 240);
        QCoreApplication::processEvents();
        auto* screen = frame.findChild<QScrollArea*>(QStringLiteral("ltScreen"));
        QVERIFY(!screen->horizontalScrollBar()->isVisible());
        QVERIFY(screen->verticalScrollBar()->isVisible());
    }

    void cancelAfterTheScanFinishedIsOverriddenByTheNextTick()
    {
        TfrDrivesFrame& frame = Make();
        TDriveListItem* item = frame.EntryWidget(0);
        QTest::mouseClick(item->ScanButton(), Qt::LeftButton);
        Finish(FStarts[0]); // done, but the timer has not looked yet
        QTest::mouseClick(item->CancelButton(), Qt::LeftButton);
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isReadyForScan);
        QCOMPARE(item->ScanButton()->text(), QStringLiteral("Scan"));
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);
        QCOMPARE(item->ScanButton()->text(), QStringLiteral("View"));
    }

    void twoScansKeepTheSizeControlLockedUntilBothEnd()
    {
        TfrDrivesFrame& frame = Make(false); // the real 25 ms timer
        QTest::mouseClick(frame.EntryWidget(0)->ScanButton(), Qt::LeftButton);
        QTest::mouseClick(frame.EntryWidget(1)->ScanButton(), Qt::LeftButton);
        QVERIFY(!FileSizeControl()->isEnabled());
        QVERIFY(!FFrame->findChild<QSlider*>(QStringLiteral("tbFileSize"))->isEnabled());

        // Both busy bars move on their own.
        QTRY_VERIFY(frame.EntryBusyIndex(0) > 3 && frame.EntryBusyIndex(1) > 3);
        QVERIFY(frame.EntryWidget(0)->Progress()->RightMargin() < frame.EntryWidget(0)->Progress()->TrackWidth());

        Finish(FStarts[0]);
        QTRY_COMPARE(frame.EntryInfo(0).Status, TScanItemStatus::isScanDone);
        QTest::qWait(60);
        QVERIFY(!FileSizeControl()->isEnabled()); // the second still runs
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanInProgress);

        Finish(FStarts[1]);
        QTRY_VERIFY(FileSizeControl()->isEnabled());
        QCOMPARE(frame.EntryInfo(1).Status, TScanItemStatus::isScanDone);

        // The same with a cancel ending the second scan.
        frame.ScanItem(frame.EntryInfo(0));
        frame.ScanItem(frame.EntryInfo(1));
        QVERIFY(!FileSizeControl()->isEnabled());
        QTest::mouseClick(frame.EntryWidget(1)->CancelButton(), Qt::LeftButton);
        QVERIFY(!FileSizeControl()->isEnabled());
        Finish(FStarts[2]);
        QTRY_VERIFY(FileSizeControl()->isEnabled());
    }

    void sizeLimitCaptionAndTheLimitAScanUses_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<qint64>("limit");
        // One row shows the wiring; the table itself is the engine's (FileSizeSteps test).
        QTest::newRow("large") << 4 << "Large (&gt;32Mb)"
                               << "#ff4500" << qint64(33554432);
    }

    void sizeLimitCaptionAndTheLimitAScanUses()
    {
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(QString, colour);
        QFETCH(qint64, limit);
        TfrDrivesFrame& frame = Make();
        auto* label = frame.findChild<QLabel*>(QStringLiteral("txtFileSize"));
        QVERIFY(
            label->text().contains(QStringLiteral("Min file size limit: </span><span style=\"color:#aaaaaa\">OFF<")));
        frame.findChild<QSlider*>(QStringLiteral("tbFileSize"))->setValue(position);
        QVERIFY2(label->text().contains(QStringLiteral("color:%1\">%2<").arg(colour, caption)),
                 qPrintable(label->text()));
        QVERIFY(FStarts.empty()); // moving the bar starts nothing
        QCOMPARE(frame.GetFileSizeLimit(), limit);
        frame.ScanItem(frame.EntryInfo(0));
        QCOMPARE(FStarts.at(0).Limit, limit);
    }

    void busyBarMarginsFollowTheIndex_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        // The track is 200 wide. One row shows that the timer's ticks reach the bar; the index
        // and margin tables are the engine's (EntryState and BusyBar tests).
        QTest::newRow("coming back") << 136 << 115 << 180.0 << 0.0;
    }

    void busyBarMarginsFollowTheIndex()
    {
        QFETCH(int, ticks);
        QFETCH(int, index);
        QFETCH(double, left);
        QFETCH(double, right);
        TfrDrivesFrame& frame = Make();
        frame.btnScanFolderClick(); // nothing picked; the drives remain
        frame.ScanItem(frame.EntryInfo(1));
        for (int t = 0; t < ticks; ++t)
            frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryBusyIndex(1), index);
        TDriveBar* bar = frame.EntryWidget(1)->Progress();
        QCOMPARE(bar->TrackWidth(), 200);
        const auto near = [](double aActual, double aExpected) { return std::abs(aActual - aExpected) < 1e-3; };
        QVERIFY2(near(bar->LeftMargin(), left), qPrintable(QString::number(bar->LeftMargin())));
        QVERIFY2(near(bar->RightMargin(), right), qPrintable(QString::number(bar->RightMargin())));
        QVERIFY2(near(bar->BarRect().width(), std::max(0.0, 200.0 - left - right)),
                 qPrintable(QString::number(bar->BarRect().width())));
        // The idle entry's bar is not touched by the ticks.
        QCOMPARE(frame.EntryWidget(0)->Progress()->RightMargin(), 100.0);
    }

    void scanItemStartsOnlyAnEntryWithExactlyThatPath()
    {
        TfrDrivesFrame& frame = Make();
        const std::string photos = TempPath("Photos");
        FPicked = {photos};
        frame.btnScanFolderClick();
        const int folder = IndexOf(photos);
        QCOMPARE(folder, 2);

        TScanItemInfo request;
        request.Path = TempPath("PHOTOS");
        frame.ScanItem(request); // other letter case: not that entry
        QVERIFY(FStarts.empty());
        request.Path = photos;
        frame.ScanItem(request);
        QCOMPARE(FStarts.size(), std::size_t(1));
        QCOMPARE(frame.EntryInfo(folder).Status, TScanItemStatus::isScanInProgress);

        Finish(FStarts[0]);
        frame.ProgressTimerTimer();
        MenuItem(folder, "miRemove")->trigger();
        QCOMPARE(IndexOf(photos), -1);
        frame.ScanItem(request); // its entry was removed: nothing
        QCOMPARE(FStarts.size(), std::size_t(1));
        for (int i = 0; i < frame.EntryCount(); ++i)
            QCOMPARE(frame.EntryInfo(i).Status, TScanItemStatus::isReadyForScan);
    }

    void dropDownMenuRulesAndRemoval()
    {
        TfrDrivesFrame& frame = Make();
        const std::string photos = TempPath("Photos");
        FPicked = {photos};
        frame.btnScanFolderClick();

        // A drive: never removable; rescan only once scanned. Open and info always.
        QVERIFY(!MenuItem(0, "miRescan")->isEnabled());
        QVERIFY(!MenuItem(0, "miRemove")->isEnabled());
        QVERIFY(MenuItem(0, "miOpen")->isEnabled());
        QVERIFY(MenuItem(0, "miInfo")->isEnabled());
        QCOMPARE(MenuItem(0, "miRemove")->text(), QStringLiteral("Remove from list"));
        MenuItem(0, "miOpen")->trigger();
        MenuItem(2, "miInfo")->trigger();
        QCOMPARE(FOpened, std::vector<std::string>{"/"});
        QCOMPARE(FInfos, std::vector<std::string>{photos});

        // A folder: removable when idle. A menu opened before its scan started cannot remove it.
        QVERIFY(MenuItem(2, "miRemove")->isEnabled());
        QAction* remove = MenuItem(2, "miRemove");
        frame.ScanItem(frame.EntryInfo(2));
        remove->trigger();
        QCOMPARE(IndexOf(photos), 2);
        QVERIFY(!frame.EntryWidget(2)->PopupButton()->isVisible());

        // Finished: removing it frees its result once nobody else holds it.
        Finish(FStarts[0]);
        frame.ProgressTimerTimer();
        QCOMPARE(frame.EntryInfo(2).Status, TScanItemStatus::isScanDone);
        QVERIFY(MenuItem(2, "miRescan")->isEnabled());
        const std::weak_ptr<TScanner> result = FStarts[0].Scanner;
        QPointer<TDriveListItem> widget = frame.EntryWidget(2);
        MenuItem(2, "miRemove")->trigger();
        QCOMPARE(frame.EntryCount(), 2);
        QTRY_VERIFY(result.expired());
        QTRY_VERIFY(widget.isNull());
        QVERIFY(frame.PopupEntry() == nullptr);
        MenuItem(1, "miRemove")->trigger(); // a drive stays
        QCOMPARE(frame.EntryCount(), 2);

        // The path can be added again.
        frame.btnScanFolderClick();
        QCOMPARE(IndexOf(photos), 2);
    }

    void aFolderDeletedBeforeItsScanEndsAsAnEmptyResult()
    {
        const std::string gone = TempPath("gone");
        QVERIFY(QDir().mkpath(QString::fromStdString(gone)));
        FPicked = {gone};
        TDrivesFrameSources sources = Sources();
        sources.StartScanner = nullptr; // the real scanner
        FFrame = std::make_unique<TfrDrivesFrame>(nullptr, sources);
        TfrDrivesFrame& frame = *FFrame;
        frame.btnScanFolderClick();
        QVERIFY(QDir(QString::fromStdString(gone)).removeRecursively());
        frame.ScanItem(frame.EntryInfo(2));
        QTRY_VERIFY_WITH_TIMEOUT(frame.EntryInfo(2).Status == TScanItemStatus::isScanDone, 10000);
        QVERIFY(frame.EntryInfo(2).Scanner->FolderCount() == 0);
        QCOMPARE(frame.EntryWidget(2)->ScanButton()->text(), QStringLiteral("View"));
    }

    void garbageSystemInformationIsShownWithinTheBand()
    {
        FSysInfo = [] {
            TSmBiosInfo info;
            info.Valid = true;
            std::string junk(5000, 'W');
            junk += "\x01\xff\xfe<b>&amp;\r\n";
            info.SysInfos = {{"basemanufacturer", junk}, {"baseproduct", junk}};
            info.Processors.CPUs = {{"", junk, 0}};
            info.Memory = {0xFFFFFFFFu, 0xFFFFFFFFu, 1};
            return info;
        };
        TfrDrivesFrame& frame = Make();
        auto* content = frame.findChild<QWidget*>(QStringLiteral("ltSysInfoContent"));
        QTRY_VERIFY(content->isVisible());
        QVERIFY(content->geometry().left() >= 0);
        QVERIFY(content->geometry().right() < frame.width());
        QVERIFY(frame.findChild<QLabel*>(QStringLiteral("txtSummary"))
                    ->text()
                    .endsWith(QStringLiteral("1 MB RAM expandable to 4294967295 MB")));
    }

    void closingStopsRunningScansAndLeavesFinishedOnes()
    {
        FRealScanOf = "/data"; // walks a wide tree for real
        TfrDrivesFrame& frame = Make();
        frame.ScanItem(frame.EntryInfo(0));
        frame.ScanItem(frame.EntryInfo(1));
        Finish(FStarts[0]);
        frame.ProgressTimerTimer();
        testsupport::TMessageRecorder<TShowResultsMessage> shown;
        QTest::mouseClick(frame.EntryWidget(0)->ScanButton(), Qt::LeftButton);
        QCOMPARE(shown.Values.size(), std::size_t(1)); // a results view holds the finished one
        const std::shared_ptr<TScanner> running = FStarts[1].Scanner.lock();
        FFrame.reset();
        QVERIFY(!running->Wait()); // stopped: never reports done
        QVERIFY(shown.Values[0].Scanner->ScanDone());
        QVERIFY(CanShowResults(shown.Values[0]));
    }

    void textsFollowTheLanguage()
    {
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage("de");
        const auto backToEnglish = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        TfrDrivesFrame& frame = Make();
        auto* scanFolder = frame.findChild<TGradientButton*>(QStringLiteral("btnScanFolder"));
        QCOMPARE(scanFolder->text(), QStringLiteral("Ordner scannen..."));
        QCOMPARE(scanFolder->width(), QFontMetrics(scanFolder->font()).horizontalAdvance(scanFolder->text()) + 20);
        QCOMPARE(frame.EntryWidget(0)->ScanButton()->text(), QStringLiteral("Scannen"));
        QVERIFY(frame.findChild<QLabel*>(QStringLiteral("txtFileSize"))->text().contains(QStringLiteral(">AUS<")));
        QCOMPARE(MenuItem(0, "miRemove")->text(), QStringLiteral("Aus der Liste entfernen"));

        // Back in English: the buttons, entries and size caption at once, the menu when it opens.
        LanguageController().SetCurrentLanguage("en");
        frame.UpdateTranslation();
        QCOMPARE(scanFolder->text(), QStringLiteral("Scan Folder..."));
        QCOMPARE(frame.EntryWidget(0)->ScanButton()->text(), QStringLiteral("Scan"));
        QVERIFY(frame.findChild<QLabel*>(QStringLiteral("txtFileSize"))->text().contains(QStringLiteral(">OFF<")));
        QCOMPARE(MenuItem(0, "miRemove")->text(), QStringLiteral("Remove from list"));
        frame.ScanItem(frame.EntryInfo(0));
        QCOMPARE(frame.EntryWidget(0)->CancelButton()->text(), QStringLiteral("Cancel"));
    }

    void manageFoldersAsksForTheDefaultFoldersScreen()
    {
        TfrDrivesFrame& frame = Make();
        testsupport::TMessageRecorder<TChangeStepMessage> steps;
        QTest::mouseClick(frame.findChild<TGradientButton*>(QStringLiteral("btnManageFolders")), Qt::LeftButton);
        QCOMPARE(steps.Values, std::vector<TCurrentStep>{TCurrentStep::csDefaultFolders});
    }

    void computerSummaryIsFilledFromTheReader()
    {
        FSysInfo = [] {
            TSmBiosInfo info;
            info.Valid = true;
            info.SysInfos = {{"basemanufacturer", "Hewlett-Packard"}, {"baseproduct", "8434"}};
            info.Processors.CPUs = {{"Intel", "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", 3400}};
            info.Memory = {32768, 4, 16384};
            return info;
        };
        TfrDrivesFrame& frame = Make();
        auto* content = frame.findChild<QWidget*>(QStringLiteral("ltSysInfoContent"));
        QTRY_VERIFY(content->isVisible());
        QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("txtTitle"))->text(), QStringLiteral("testbox\nHP 8434"));
        auto* summary = frame.findChild<QLabel*>(QStringLiteral("txtSummary"));
        QCOMPARE(summary->text(),
                 QStringLiteral("TestOS 1 (Version 1.2, Build 3, 64-bit Edition)\n"
                                "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\n"
                                "16384 MB RAM expandable to 32768 MB"));
        QVERIFY(frame.findChild<QWidget*>(QStringLiteral("imgDesktop"))->isVisible());
        QVERIFY(!frame.findChild<QWidget*>(QStringLiteral("imgLaptop"))->isVisible());
        const int widest = QFontMetrics(summary->font())
                               .horizontalAdvance(QStringLiteral("TestOS 1 (Version 1.2, Build 3, 64-bit Edition)"));
        QCOMPARE(content->width(), widest + 2 + 100 + 30);
    }

    // The block is sized to its widest line as drawn: a line of more, narrower characters does not
    // leave the system's line cut.
    void theWidestLineIsMeasuredNotCounted()
    {
        FSysInfo = [] {
            TSmBiosInfo info;
            info.Valid = true;
            info.SysInfos = {{"basemanufacturer", "Hewlett-Packard"}, {"baseproduct", "8434"}};
            info.Processors.CPUs = {{"Intel", std::string(60, 'i'), 3400}};
            return info;
        };
        TfrDrivesFrame& frame = Make();
        frame.resize(1200, 800);
        auto* content = frame.findChild<QWidget*>(QStringLiteral("ltSysInfoContent"));
        QTRY_VERIFY(content->isVisible());
        auto* summary = frame.findChild<QLabel*>(QStringLiteral("txtSummary"));
        QCOMPARE(summary->text().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("TestOS 1 (Version 1.2, Build 3, 64-bit Edition)"));
        QVERIFY(summary->toolTip().isEmpty()); // nothing was cut
    }

    void invalidRecordKeepsTheSummaryHiddenButPicksThePicture()
    {
        std::atomic<bool> read{false};
        FSysInfo = [&read] {
            TSmBiosInfo info;
            info.IsLaptop = true;
            read = true;
            return info;
        };
        TfrDrivesFrame& frame = Make();
        auto* laptop = frame.findChild<QWidget*>(QStringLiteral("imgLaptop"));
        auto* content = frame.findChild<QWidget*>(QStringLiteral("ltSysInfoContent"));
        QTRY_VERIFY(read && laptop->isVisibleTo(content));
        QVERIFY(!frame.findChild<QWidget*>(QStringLiteral("imgDesktop"))->isVisibleTo(content));
        QTest::qWait(20);
        QVERIFY(!content->isVisible());
    }

    void closingWhileTheReaderHangsNeitherWaitsNorCrashes()
    {
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto alive = std::make_shared<int>(0);
        std::atomic<pid_t> reader{0};
        FSysInfo = [released, alive, &reader] {
            reader = testsupport::ThreadTid();
            released.wait();
            TSmBiosInfo info;
            info.Valid = true;
            return info;
        };
        Make();
        FSysInfo = nullptr;
        // The reader hangs in the source; closing returns at once.
        QVERIFY(testsupport::AsleepWithin(reader, std::chrono::seconds(20)));
        FFrame.reset();
        release->set_value();
        // The reader ends by itself once the source returns: nobody is left to tell.
        QTRY_COMPARE(alive.use_count(), 1L);
    }

    void closingBeforeTheSummaryArrivesDropsIt()
    {
        std::atomic<bool> read{false};
        auto alive = std::make_shared<int>(0);
        FSysInfo = [&read, alive] {
            TSmBiosInfo info;
            info.Valid = true;
            read = true;
            return info;
        };
        Make();
        FSysInfo = nullptr;
        // No events are processed here: whatever the reader hands over waits for the UI thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!read && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        QVERIFY(read);
        FFrame.reset();
        QTRY_COMPARE(alive.use_count(), 1L);  // the reader has ended
        QCoreApplication::sendPostedEvents(); // the dropped record touches nothing
    }
};

QTEST_MAIN(TDrivesFrameTest)
#include "DrivesFrameTest.moc"
