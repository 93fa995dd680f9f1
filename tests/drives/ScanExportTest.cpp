// SPDX-License-Identifier: GPL-3.0-or-later
// "Save Scan...": the saved file reads back as the scan of the same tree; cancel and failures
// leave no file behind and an existing one as it was; the pickers of a scan's file.
#include "ui/drives/ScanExport.h"

#include "engine/core/AppLog.h"
#include "engine/core/ThreadAffinity.h"
#include "engine/exchange/ImportFile.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "support/ChildProcess.h"
#include "support/LogFolderText.h"
#include "support/TempFolder.h"
#include "ui/app/MainForm.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/ScanFilePicker.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A finished scan of aPath, as the drives screen holds it when "Save Scan..." is chosen; null for
// a path that cannot be scanned.
std::shared_ptr<const TScanner> ScanOf(const std::string& aPath)
{
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, 0);
    // Wait blocks until the walk ends and reports whether it finished; the "folder gone" failure
    // row below relies on this giving null for a folder that was never created.
    return scanner->Wait() ? scanner : nullptr;
}

} // namespace

namespace {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// Runs aAction on the first visible top-level widget of type T once it is open (its caller is
// still blocked in exec); aMatch picks among several.
template <typename T>
void WhenOpen(const std::function<void(T*)>& aAction, const std::function<bool(T*)>& aMatch = {})
{
    // The timer has no parent and deletes itself through deleteLater once it has acted, so every
    // call arms exactly one probe that lives until its widget appears. Polling every 5 ms works
    // because the dialog's exec runs a nested event loop, and that loop still delivers timer
    // events.
    auto* probe = new QTimer;
    probe->setInterval(5);
    QObject::connect(probe, &QTimer::timeout, probe, [probe, aAction, aMatch] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<T*>(widget);
            // A closed dialog can remain among the top-level widgets while hidden, so only visible
            // ones count; aMatch then narrows the choice when several widgets of type T are shown.
            if (!found || !found->isVisible() || (aMatch && !aMatch(found)))
                continue;
            // The probe stops before aAction runs because aAction may close the widget or arm
            // another probe (as the save-picker test does); a probe that kept running could act on
            // the same widget twice.
            probe->stop();
            probe->deleteLater();
            aAction(found);
            return;
        }
    });
    probe->start();
}

// Answers the next message box with its button aButton (1: the first) and keeps its texts.
void AnswerMessage(int aButton, QString* aHeader = nullptr, QString* aBody = nullptr)
{
    // Both texts are read before the click, because clicking a button ends the dialog. aButton
    // counts from 1, so Buttons().at throws if the dialog has fewer buttons than asked for.
    WhenOpen<TAppDialog>([aButton, aHeader, aBody](TAppDialog* aDialog) {
        if (aHeader)
            *aHeader = aDialog->txtHeader()->text();
        if (aBody)
            *aBody = aDialog->txtBody()->text();
        aDialog->Buttons().at(static_cast<std::size_t>(aButton - 1))->click();
    });
}

// The cancel test expects null here once SaveScanExport has returned, meaning its progress dialog
// is no longer the active modal widget.
QWidget* ExportDialog() { return QApplication::activeModalWidget(); }

// The folder totals of aStart and below (a scan also has the folders above its start).
std::map<std::string, std::int64_t> Totals(const TFolderTree& aTree, const std::string& aStart = {})
{
    // A scanner's tree also holds the folders above its start. Keeping only keys that begin with
    // aStart makes it comparable with an imported file, which holds only the start and what lies
    // below it. With the empty default, every folder is kept.
    std::map<std::string, std::int64_t> totals;
    aTree.VisitFolders([&totals, &aStart](std::string_view aKey, std::int64_t aTotal) {
        if (aKey.starts_with(aStart))
            totals.emplace(aKey, aTotal);
    });
    return totals;
}

// The names are sorted, so comparing them with a fixed list does not depend on the order the
// directory lists its entries in.
QStringList Names(const TTempFolder& aFolder)
{
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder.Path()))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

} // namespace

class TScanExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The look is installed and the test thread is recorded as the UI thread once, before any
        // slot shows a dialog.
        InstallAppLook();
        SetUiThread(std::this_thread::get_id());
    }
    // This runs after every test, so the hook that holds the walk in cancelKeepsTheOldFile cannot
    // stall any test that follows it.
    void cleanup() { SetScanExportProgressHook({}); }

    // Each row differs only by extension. The save must choose its compression from the extension,
    // and the same checks run on all three files.
    void savedFileReadsBackAsTheScan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "saved.json";
        QTest::newRow("gzip") << "saved.json.gz";
        QTest::newRow("zstd") << "saved.json.zst";
    }
    void savedFileReadsBackAsTheScan()
    {
        QFETCH(QString, name);
        TTempFolder tree("quarvel-tree");
        // The tree has a nested folder, a folder holding only an empty file, and a symlink, so the
        // compared totals cover each of these shapes.
        WriteFile(tree / "a.bin", std::string(70000, 'a'));
        WriteFile(tree / "sub/b.bin", std::string(5000, 'b'));
        WriteFile(tree / "sub/deeper/c.bin", std::string(123, 'c'));
        WriteFile(tree / "empty/.keep", "");
        QCOMPARE(::symlink("a.bin", (tree / "sub/link").c_str()), 0);
        TTempFolder out("quarvel-out");
        const std::string file = out / name.toStdString();
        // An earlier file is replaced, with its permissions kept.
        WriteFile(file, "old");
        // The mode is set to something other than a usual default, so the 0600 check further down
        // proves that the replaced file kept its mode.
        QCOMPARE(::chmod(file.c_str(), 0600), 0);

        // A finished save is logged, and its notice names the file.
        TTempFolder logs("quarvel-logs");
        // Logging goes to a throwaway folder at full level so that the save's line is written.
        // Commit comes before the folder is read; the logger is then pointed at no folder with
        // level None, before the temporary folder disappears.
        AppLog().Initialize("Quarvel", "qrv", logs.Path(), 7, TLogLevel::All);
        // The last argument is the file count shown in the progress dialog, as in the cancel
        // test's "0 of 1234 files".
        QVERIFY(SaveScanExport(nullptr, ScanOf(tree.Path()), tree.Path(), file, 5));
        AppLog().Commit();
        const std::string log = testsupport::LogFolderText(logs.Path());
        AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
        // The log text is searched as UTF-16LE, so the expected sentence is converted before the
        // search.
        QVERIFY(log.find(applog_detail::Utf8ToUtf16Le("The scan of " + tree.Path() + " was saved to " + file + ": ")) !=
                std::string::npos);
        // The notice names only the file's name, not its folder.
        QCOMPARE(ScanSavedNotice(file), QStringLiteral("The scan was saved to %1.").arg(name));

        std::string error;
        const std::optional<TImportedScan> saved = ImportScanFile(file, 0, error);
        QVERIFY2(saved, error.c_str());
        // A fresh scan of the same tree is the reference. The imported root must equal its start
        // key, and its folder totals must equal the fresh scan's totals from the start down.
        const std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(tree.Path(), 0);
        QVERIFY(scanner->Wait());
        QCOMPARE(saved->RootPath, scanner->StartKey());
        QCOMPARE(Totals(saved->Folders), Totals(scanner->Folders(), tree.Path()));
        QCOMPARE(saved->ProgName, std::string("quarvel"));
        // The leading bytes must match the compression that the name's extension asks for, and
        // nothing else.
        QCOMPARE(ReadFile(file).starts_with("\x1f\x8b"), name.endsWith(QStringLiteral(".gz")));
        QCOMPARE(ReadFile(file).starts_with("\x28\xb5\x2f\xfd"), name.endsWith(QStringLiteral(".zst")));
        struct stat st {};
        QCOMPARE(::stat(file.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600U);
        // Only the target remains in the folder, so the save left no temporary file beside it.
        QCOMPARE(Names(out), QStringList({name})); // no temporary file left
    }

    // The dialog while the walk goes on, then "Cancel": no new file, the old one as it was.
    void cancelKeepsTheOldFile()
    {
        TTempFolder tree("quarvel-tree");
        WriteFile(tree / "sub/b.bin", "bbb");
        TTempFolder out("quarvel-out");
        const std::string file = out / "saved.json";
        WriteFile(file, "old");
        // The walk waits at its first report until the test has pressed "Cancel".
        std::atomic<bool> pressed{false};
        // pressed is atomic because the dialog must open while this hook loops, so the hook and
        // the dialog's event loop run on different threads.
        SetScanExportProgressHook([&pressed] {
            while (!pressed.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QString heading;
        QString count;
        bool busy = true;
        // Matching on the object name skips other dialogs, so only the export's progress dialog is
        // answered.
        WhenOpen<QDialog>(
            [&](QDialog* aDialog) {
                // The labels and the bar are read before Cancel is clicked, since the click ends
                // the dialog. A bar with maximum 0 is Qt's busy indicator, and the test expects a
                // ranged bar.
                heading = aDialog->findChild<QLabel*>(QStringLiteral("txtOperation"))->text();
                count = aDialog->findChild<QLabel*>(QStringLiteral("txtCount"))->text();
                busy = aDialog->findChild<QProgressBar*>(QStringLiteral("pbSaved"))->maximum() == 0;
                aDialog->findChild<TGradientButton*>(QStringLiteral("btnCancel"))->click();
                // The walk is released only after Cancel has been clicked; released earlier, it
                // could finish and write the file before the cancel is seen.
                pressed = true;
            },
            [](QDialog* aDialog) { return aDialog->objectName() == QStringLiteral("fmScanExport"); });

        QVERIFY(!SaveScanExport(nullptr, ScanOf(tree.Path()), tree.Path(), file, 1234));

        QVERIFY2(heading.contains(QString::fromStdString(tree.Path())), qPrintable(heading));
        // The count reads 0 because the hook holds the walk at its first report, before any file
        // is counted. 1234 is the total passed to SaveScanExport.
        QCOMPARE(count, QStringLiteral("0 of %1 files").arg(QString::fromStdString(FormatCount(1234))));
        QVERIFY(!busy);
        QCOMPARE(ReadFile(file), std::string("old"));
        QCOMPARE(Names(out), QStringList({QStringLiteral("saved.json")}));
        QVERIFY(ExportDialog() == nullptr);
    }

    // "named" is the path that the message body must contain. In the "gone" row the folder is
    // never created, so ScanOf gives null and the header names the folder, not the save.
    void failuresAreToldAndLeaveNoFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("named");
        QTest::newRow("target folder missing") << "tree"
                                               << "missing/saved.json"
                                               << "The scan could not be saved"
                                               << "missing/saved.json";
        QTest::newRow("target is a folder") << "tree"
                                            << "tree"
                                            << "The scan could not be saved"
                                            << "tree";
        QTest::newRow("folder gone") << "gone"
                                     << "saved.json"
                                     << "The folder could not be read"
                                     << "gone";
        QTest::newRow("target folder read-only") << "tree"
                                                 << "locked/saved.json"
                                                 << "The scan could not be saved"
                                                 << "locked/saved.json";
    }
    void failuresAreToldAndLeaveNoFile()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(QString, named);
        TTempFolder temp("quarvel-save");
        WriteFile(temp / "tree/a", "a");
        WriteFile(temp / "locked/.keep", "");
        // The locked folder is made read-only for every row; the check just below skips only the
        // row that writes into it when running as root.
        QCOMPARE(::chmod((temp / "locked").c_str(), 0555), 0);
        if (file.startsWith(QStringLiteral("locked")) && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QString shownHeader;
        QString shownBody;
        // The answer is armed before the call, because SaveScanExport blocks inside the message
        // box until a button is pressed.
        AnswerMessage(1, &shownHeader, &shownBody);

        QVERIFY(!SaveScanExport(nullptr, ScanOf(temp / folder.toStdString()), temp / folder.toStdString(),
                                temp / file.toStdString(), 1));

        QCOMPARE(shownHeader, header);
        QVERIFY2(shownBody.contains(QString::fromStdString(temp / named.toStdString())), qPrintable(shownBody));
        // Only the two folders made above remain, so a failed save creates neither a partial file
        // nor a missing target folder.
        QCOMPARE(Names(temp), QStringList({QStringLiteral("locked"), QStringLiteral("tree")}));
    }

    // A disk that fills up while the export is written (a small private file system; root only).
    void fullDiskIsToldAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The expected body ends with the system's text for a full disk, the same for each
        // compression.
        QTest::newRow("plain") << "saved.json" << QString::fromUtf8(std::strerror(ENOSPC));
        QTest::newRow("gzip") << "saved.json.gz" << QString::fromUtf8(std::strerror(ENOSPC));
        QTest::newRow("zstd") << "saved.json.zst" << QString::fromUtf8(std::strerror(ENOSPC));
    }
    void fullDiskIsToldAndLeavesNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        TTempFolder temp("quarvel-save");
        // 3000 empty files with long names make the export far larger than the 4 KiB file system
        // mounted below, while the tree holds no bytes at all.
        for (int i = 0; i < 3000; ++i)
            WriteFile(temp / ("tree/a-file-with-a-long-name-" + std::to_string(i * 7919 % 100003)), "");
        QVERIFY(std::filesystem::create_directory(temp / "small"));
        const std::string file = temp / ("small/" + name.toStdString());
        const std::string outcome = testsupport::RunInChild([&temp, &file]() -> std::string {
            // unshare gives the child its own mount namespace, and remounting "/" as recursively
            // private keeps the tmpfs mount from reaching the host; both must succeed before the
            // small file system is mounted.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", (temp / "small").c_str(), "tmpfs", 0, "size=4k") != 0)
                return "skip: no private mount of a small file system";
            QString header;
            QString body;
            AnswerMessage(1, &header, &body);
            const bool saved = SaveScanExport(nullptr, ScanOf(temp / "tree"), temp / "tree", file, 3000);
            QStringList names;
            for (const auto& entry : std::filesystem::directory_iterator(temp / "small"))
                names << QString::fromStdString(entry.path().filename().string());
            // The outcome is packed as result, header, body and the small folder's names, joined
            // by '|', so the parent can check it with a single comparison.
            return QStringList({saved ? "saved" : "not saved", header, body, names.join(',')}).join('|').toStdString();
        });
        // A child that could not set up its private mount asks for a skip instead of a failure.
        if (outcome.starts_with("skip"))
            QSKIP(outcome.c_str());
        // The body is the file's path, then the reason on the next line. Nothing follows the last
        // '|', because no file is left on the full file system.
        QCOMPARE(
            QString::fromStdString(outcome),
            QStringLiteral("not saved|The scan could not be saved|%1\n%2|").arg(QString::fromStdString(file), reason));
    }

    // A folder that cannot be read is marked in the file, and the user is told after the save.
    void unreadableFolderIsToldAfterSaving()
    {
        // Running as root, mode 0 does not stop the folder from being read, so the test has
        // nothing to check.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        TTempFolder tree("quarvel-tree");
        WriteFile(tree / "closed/x", "x");
        WriteFile(tree / "open/y", "y");
        QCOMPARE(::chmod((tree / "closed").c_str(), 0), 0);
        TTempFolder out("quarvel-out");
        QString body;
        AnswerMessage(1, nullptr, &body);

        // The save still succeeds; the 0 passed for the count does not stop it.
        QVERIFY(SaveScanExport(nullptr, ScanOf(tree.Path()), tree.Path(), out / "saved.json", 0));

        QVERIFY2(body.contains(QStringLiteral("could not be read")), qPrintable(body));
        std::string error;
        const std::optional<TImportedScan> saved = ImportScanFile(out / "saved.json", 0, error);
        QVERIFY2(saved, error.c_str());
        // Exactly one folder, the closed one, is marked unreadable in the saved file.
        QCOMPARE(saved->Unreadable, std::uint64_t{1});
    }

    void openPickerGivesTheChosenFile()
    {
        TTempFolder temp("quarvel-pick");
        WriteFile(temp / "scan.json.gz", "x");
        QString title;
        QStringList filters;
        WhenOpen<QFileDialog>([&](QFileDialog* aDialog) {
            title = aDialog->windowTitle();
            filters = aDialog->nameFilters();
            // The directory is set and the file selected inside the open picker, so the path
            // returned is the one chosen there.
            aDialog->setDirectory(QString::fromStdString(temp.Path()));
            aDialog->selectFile(QStringLiteral("scan.json.gz"));
            static_cast<QDialog*>(aDialog)->accept();
        });
        std::string path;
        QVERIFY(PickScanFileToOpen(nullptr, path));
        QCOMPARE(path, temp / "scan.json.gz");
        QCOMPARE(title, QStringLiteral("Open Saved Scan"));
        QCOMPARE(filters,
                 QStringList({QStringLiteral("Saved scans (*.json *.json.gz *.json.zst *.gz *.zst)"),
                              QStringLiteral("All files (*)")}));
    }

    // ".json" is added to a bare name; an existing file is replaced only once the user agrees.
    void savePickerAddsTheExtensionAndAsksBeforeReplacing()
    {
        TTempFolder temp("quarvel-pick");
        WriteFile(temp / "taken.json", "x");
        // typeName arms a probe that fills the name field of Qt's own widget-based file dialog and
        // accepts it, as a user typing a name would.
        const auto typeName = [](const QString& aName) {
            WhenOpen<QFileDialog>([aName](QFileDialog* aDialog) {
                aDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(aName);
                static_cast<QDialog*>(aDialog)->accept();
            });
        };
        // The suggested name as it stands; compressed saved scans are listed too.
        QStringList filters;
        WhenOpen<QFileDialog>([&filters](QFileDialog* aDialog) {
            filters = aDialog->nameFilters();
            static_cast<QDialog*>(aDialog)->accept();
        });
        std::string path;
        // The second argument is the suggestion; accepted unchanged, it comes back with ".json"
        // added.
        QVERIFY(PickScanFileToSave(nullptr, temp / "home scan", path));
        QCOMPARE(path, temp / "home scan.json");
        QCOMPARE(filters, QStringList{QStringLiteral("Saved scans (*.json *.json.gz *.json.zst)")});

        // A bare suggestion starts where the last pick was. "taken": the question comes, "Cancel"
        // keeps the picker open, then "Replace".
        typeName(QStringLiteral("taken"));
        QString question;
        // Button 2 (index 1) is "Cancel". The picker stays open, so the nested probe finds it at
        // once. That probe arms "Replace" (button 1) for the question that comes again, then
        // accepts the picker.
        WhenOpen<TAppDialog>([&](TAppDialog* aDialog) {
            question = aDialog->txtHeader()->text();
            aDialog->Buttons().at(1)->click();
            WhenOpen<QFileDialog>([](QFileDialog* aPicker) {
                AnswerMessage(1);
                static_cast<QDialog*>(aPicker)->accept();
            });
        });
        path.clear();
        // A bare suggestion starts in the folder of the last pick, which is why "taken" resolves
        // inside temp and gains ".json".
        QVERIFY(PickScanFileToSave(nullptr, "anything.json", path));
        QCOMPARE(path, temp / "taken.json");
        QCOMPARE(question, QStringLiteral("The file already exists. Do you want to replace it?"));
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TScanExportTest)
#include "ScanExportTest.moc"
