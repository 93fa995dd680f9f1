// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog offscreen: its three states, the confirmation box and the two ways, the
// refused ways of closing it, its two results, stopping a run, the progress of the collected size,
// the failures' details, a run that cannot start, and the main window closing during a run. Every
// run deletes only files of the test's own temporary folder.
#include "ui/results/DeleteDialog.h"

#include "app/UiTestMain.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "support/ScopedEnv.h"
#include "ui/app/MainForm.h"
#include "ui/app/WindowWidgets.h"
#include "ui/kit/SvgPicture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

// aCount files of a few bytes in aDir/aSub; returns the folder's path.
std::string MakeFiles(const QTemporaryDir& aDir, const QString& aSub, int aCount)
{
    // mkpath also makes any missing parents, so a nested aSub such as "keep/.hidden" needs only
    // this one call.
    QDir(aDir.path()).mkpath(aSub);
    const QString folder = aDir.path() + QLatin1Char('/') + aSub;
    for (int i = 0; i < aCount; ++i) {
        QFile f(folder + QStringLiteral("/f%1").arg(i));
        // Each file holds the five bytes of "bytes", so three files make the 15 bytes and four
        // files the 20 bytes that the tests pass as collected sizes.
        if (f.open(QIODevice::WriteOnly))
            f.write("bytes");
    }
    return folder.toStdString();
}

// A collected folder as the results screen hands it over.
TDeleteItem Folder(const std::string& aPath, std::int64_t aSize = 0) { return {aPath, true, aSize}; }

// Counts the plain files, hidden ones included, that sit directly in aFolder; subfolders are not
// counted, and a folder that no longer exists gives 0.
int CountFiles(const std::string& aFolder)
{
    return static_cast<int>(QDir(QString::fromStdString(aFolder)).entryList(QDir::Files | QDir::Hidden).size());
}

// Sends a real press and release at the centre through QTest, so the widget's own mouse handling
// runs, unlike calling click() on it.
void ClickWidget(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton, {}, aWidget->rect().center()); }

// Visible parts of a state, as the dialog itself would show them.
QStringList VisibleParts(TfmDeleteDialog* aDlg)
{
    QStringList out;
    // The order of this table sets the order of the returned names, and the tests compare those
    // names as whole lists.
    const std::pair<const char*, QWidget*> parts[] = {
        {"btnClose", aDlg->btnClose()},   {"imgTrash", aDlg->imgTrash()},         {"ltMessage", aDlg->ltMessage()},
        {"btnDelete", aDlg->btnDelete()}, {"btnTrash", aDlg->btnTrash()},         {"ltProgress", aDlg->ltProgress()},
        {"btnStop", aDlg->btnStop()},     {"AniIndicator", aDlg->AniIndicator()}, {"btnDetails", aDlg->btnDetails()},
        {"btnRescan", aDlg->btnRescan()},
    };
    // isVisibleTo asks whether a part would show whenever the dialog does, so the answer does not
    // depend on whether the dialog is on screen yet.
    for (const auto& [name, widget] : parts)
        if (widget->isVisibleTo(aDlg))
            out << QString::fromLatin1(name);
    return out;
}

// Holds the worker before its aAt-th file (1: the first) until released.
struct THold {
    // The two flags are atomic because the hook runs on the worker thread while the test polls
    // FReached and sets FRelease on the GUI thread.
    std::atomic<bool> FReached{false};
    std::atomic<bool> FRelease{false};
    int FAt = 1;
    // Only the hook changes FSeen; it counts each file the worker reaches.
    int FSeen = 0;
    TDeleteWorker::TFileHook Hook()
    {
        return [this](const std::string&) {
            // With FAt 3 the first two calls return at once and the third blocks, so two files are
            // done before the hold.
            if (++FSeen != FAt)
                return;
            FReached = true;
            // The worker sleeps here in 2 ms steps until the test sets FRelease; a test that never
            // releases leaves the worker stuck.
            while (!FRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
};

// Whether two widgets of the dialog overlap (in the dialog's coordinates).
bool Overlap(QWidget* aDlg, QWidget* aOne, QWidget* aTwo)
{
    // Each widget's top-left corner is mapped into dialog coordinates, so widgets in different
    // layouts are compared on one grid.
    const QRect one(aOne->mapTo(aDlg, QPoint(0, 0)), aOne->size());
    const QRect two(aTwo->mapTo(aDlg, QPoint(0, 0)), aTwo->size());
    return one.intersects(two);
}

} // namespace

class DeleteDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase() { InstallAppLook(); }
    // Runs before each test: a fresh parent window named fmMain is given a fixed geometry, which
    // the centring checks read back.
    void init()
    {
        FMain = new QWidget;
        FMain->setObjectName(QStringLiteral("fmMain"));
        FMain->setGeometry(100, 80, 1000, 700);
        FMain->show();
    }
    // Runs after each test. Dialogs held in unique_ptr are already destroyed by then, because they
    // end with the test function.
    void cleanup() { delete FMain; }

    void confirmationStateAsksAndWaitsForTheBox()
    {
        // The dialog opens on its question even with no items.
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(1536, {}, FMain));
        dlg->show();
        QCOMPARE(dlg->FormMode(), TDeleteFormMode::fmConfirm);
        // Only these five parts show in the question state; the progress, Stop and result buttons
        // stay hidden.
        QCOMPARE(VisibleParts(dlg.get()), (QStringList{"btnClose", "imgTrash", "ltMessage", "btnDelete", "btnTrash"}));
        QCOMPARE(dlg->txtMessage()->text(),
                 QStringLiteral("Do you want to delete all collected items?\n"
                                "This will free up to %1 of your disk space.")
                     .arg(QString::fromStdString(FormatSize(1536))));
        QCOMPARE(dlg->txtNote()->text(), QStringLiteral("NOTE: \"Delete permanently\" cannot be undone"));
        QCOMPARE(dlg->txtDelete()->text(), QStringLiteral("Delete permanently"));
        // The button's width follows its label's text width plus a fixed margin, so it grows with
        // a longer translation.
        QCOMPARE(dlg->btnDelete()->width(),
                 dlg->txtDelete()->fontMetrics().horizontalAdvance(dlg->txtDelete()->text()) + 40);
        QVERIFY(dlg->txtWays()->text().contains(QStringLiteral("Move to Trash")));
        // The two ways side by side at the bottom, the permanent one rightmost; nothing overlaps.
        QCOMPARE(dlg->btnTrash()->y(), dlg->btnDelete()->y());
        QVERIFY(dlg->btnTrash()->geometry().right() < dlg->btnDelete()->x());
        // bottom() is the last pixel row, hence the -1: the button ends a fixed margin above the
        // dialog's lower edge.
        QCOMPARE(dlg->btnDelete()->geometry().bottom(), dlg->height() - 25 - 1);
        QVERIFY(!Overlap(dlg.get(), dlg->txtWays(), dlg->btnTrash()));
        QVERIFY(!Overlap(dlg.get(), dlg->txtWays(), dlg->chkConfirm()));
        QVERIFY(!Overlap(dlg.get(), dlg->txtNote(), dlg->chkConfirm()));
        QCOMPARE(dlg->width(), 531);
        QVERIFY(dlg->txtMessage()->height() > dlg->txtNote()->height()); // two lines
        // Before any run the total counter reads 0.
        QCOMPARE(dlg->txtTotalValue()->text(), QStringLiteral("0"));
        const QRect main = FMain->frameGeometry();
        // The dialog is centred on the main window's frame; integer division rounds each offset
        // down.
        QCOMPARE(dlg->x(), main.left() + (main.width() - dlg->width()) / 2);
        QCOMPARE(dlg->y(), main.top() + (main.height() - dlg->height()) / 2);
    }

    // With a file size limit the scan left small files out of the collected size, yet a collected
    // folder loses them too: the question then names the least that is freed.
    void freedSpaceIsTheLeastWhereFoldersHoldUncountedFiles_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("text");
        // Only a limit combined with a collected folder turns "up to" into "at least"; with a
        // limit but files only, the message keeps "up to".
        QTest::newRow("no limit, a folder") << false << true << QStringLiteral("This will free up to %1 of");
        QTest::newRow("a limit, a folder") << true << true << QStringLiteral("This will free at least %1 of");
        QTest::newRow("a limit, files only") << true << false << QStringLiteral("This will free up to %1 of");
    }

    void freedSpaceIsTheLeastWhereFoldersHoldUncountedFiles()
    {
        QFETCH(bool, limited);
        QFETCH(bool, folder);
        QFETCH(QString, text);
        // These paths need not exist, because only the message is read. The two sizes add up to
        // 500 + 1036 = 1536, and b counts as a folder only in the rows that say so.
        const std::vector<TDeleteItem> items{{"/nowhere/a", false, 500}, {"/nowhere/b", folder, 1036}};
        // TDeleteTotal carries the collected size together with whether the scan had a file size
        // limit.
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(TDeleteTotal(1536, limited), items, FMain));
        QVERIFY2(dlg->txtMessage()->text().contains(text.arg(QString::fromStdString(FormatSize(1536)))),
                 qPrintable(dlg->txtMessage()->text()));
    }

    // A scan whose rules left out parts of a collected folder counted nothing for them, yet the
    // deletion empties the folder whole: before either way can be taken those parts are weighed,
    // named and added to what is announced, to the bar's total and to what the trash counts.
    void whatTheRulesLeftOutIsWeighedBeforeEitherWay_data()
    {
        QTest::addColumn<bool>("trash");
        QTest::newRow("delete permanently") << false;
        QTest::newRow("move to trash") << true;
    }

    void whatTheRulesLeftOutIsWeighedBeforeEitherWay()
    {
        QFETCH(bool, trash);
        QTemporaryDir temp;
        const QString root = temp.path() + QStringLiteral("/project");
        // Makes the parent folders, then writes aBytes bytes of 'x'; the result is true only if
        // every byte was written.
        const auto put = [](const QString& aPath, int aBytes) {
            QDir().mkpath(QFileInfo(aPath).path());
            QFile f(aPath);
            return f.open(QIODevice::WriteOnly) && f.write(QByteArray(aBytes, 'x')) == aBytes;
        };
        QVERIFY(put(root + "/src/main.c", 2'000));
        QVERIFY(put(root + "/.git/objects/pack.bin", 50'000));
        QVERIFY(put(root + "/disk.iso", 40'000));
        TScanRules rules;
        // The rules leave out hidden entries (.git) and *.iso files, so the scan counts only the
        // 2000 bytes of src/main.c.
        rules.Add({TScanRuleKind::rkHidden, {}, true});
        rules.Add({TScanRuleKind::rkPattern, "*.iso", true});
        const auto scanner = TScanner::Create();
        scanner->SetRules(rules);
        scanner->Scan(root.toStdString(), 0);
        QVERIFY(scanner->Wait());
        TDeleteTotal total(2'000);
        // The total carries the scan's files as well as its size of 2000 bytes.
        total.Record = scanner->Files();
        const std::vector<TDeleteItem> items{Folder(root.toStdString(), 2'000)};

        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(total, items, FMain));
        dlg->show();
        dlg->chkConfirm()->setChecked(true);
        // The weighing may already be over when show returns, so the buttons are checked for being
        // disabled only while it still runs.
        if (dlg->Weighing()) {
            QVERIFY(!dlg->btnDelete()->isEnabled());
            QVERIFY(!dlg->btnTrash()->isEnabled());
        }
        // QTRY keeps the event loop running, which lets the weighing finish.
        QTRY_VERIFY(!dlg->Weighing());
        QVERIFY(dlg->btnDelete()->isEnabled() && dlg->btnTrash()->isEnabled());
        const QString message = dlg->txtMessage()->text();
        // Worked out: 2000 counted + 50000 in .git + 40000 in disk.iso = 92000, which is announced
        // as the least that is freed.
        QVERIFY2(message.contains(QStringLiteral("at least %1").arg(QString::fromStdString(FormatSize(92'000)))),
                 qPrintable(message));
        // The left-out part alone: 50000 + 40000 = 90000.
        QVERIFY2(
            message.contains(
                QStringLiteral("%1 that the scan rules left out: ").arg(QString::fromStdString(FormatSize(90'000)))),
            qPrintable(message));
        QVERIFY(message.contains(QStringLiteral(".git")) && message.contains(QStringLiteral("disk.iso")));

        ClickWidget(trash ? dlg->btnTrash() : dlg->btnDelete());
        QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        // Either way, the counters report all 92000 bytes, the weighed part included.
        QCOMPARE(dlg->Counters().FBytes, std::int64_t{92'000});
        // The bar ends full, because its total includes the weighed 90000 bytes.
        QCOMPARE(dlg->pbDone()->value(), dlg->pbDone()->maximum());
        QVERIFY2(
            dlg->txtDone()->text().endsWith(QString::fromStdString(FormatSize(92'000)) +
                                            (trash ? QStringLiteral(" moved to Trash") : QStringLiteral(" freed"))),
            qPrintable(dlg->txtDone()->text()));
    }

    // Closing the question while the weighing goes on ends it: nothing waits, nothing is deleted.
    void closingWhileWeighingDeletesNothing()
    {
        QTemporaryDir temp;
        // Three files in a hidden folder under keep, all left out by the hidden rule, so the
        // dialog has something to weigh once it is shown.
        const std::string folder = MakeFiles(temp, QStringLiteral("keep/.hidden"), 3);
        const std::string keep = temp.path().toStdString() + "/keep";
        TScanRules rules;
        rules.Add({TScanRuleKind::rkHidden, {}, true});
        const auto scanner = TScanner::Create();
        scanner->SetRules(rules);
        scanner->Scan(keep, 0);
        QVERIFY(scanner->Wait());
        TDeleteTotal total(0);
        total.Record = scanner->Files();
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(total, {Folder(keep)}, FMain));
        dlg->show();
        // The close comes right after show, while the weighing is likely still going on; closing
        // must end the weighing without waiting for it.
        ClickWidget(dlg->btnClose());
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->Weighing());
        // All three files survive.
        QCOMPARE(CountFiles(folder), 3);
    }

    // A keyboard user who pressed Delete by mistake leaves by the "X": reached with Tab, shown
    // with the focus ring, taken with Enter or Space. Escape stays refused, and nothing is deleted.
    void theXIsReachedAndTakenByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void theXIsReachedAndTakenByKeyboard()
    {
        QFETCH(int, key);
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 3);
        bool ringShown = false, refused = false, startedOnTheBox = false, closedByKey = false;
        // ShowDeleteDialog runs a modal loop and only returns when the dialog closes, so the
        // checks run from a zero-delay timer that fires inside that loop.
        QTimer::singleShot(0, FMain, [&] {
            auto* dlg = qobject_cast<TfmDeleteDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // If a QVERIFY returns early from the lambda, this guard closes the dialog, so the
            // modal loop ends and the test fails instead of hanging.
            const auto closeOnFailure = qScopeGuard([dlg] {
                if (dlg->isVisible())
                    dlg->btnCloseClick();
            });
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            // Results are stored in flags and checked after ShowDeleteDialog returns, since a
            // failed check inside the lambda only leaves the lambda.
            startedOnTheBox = QApplication::focusWidget() == dlg->chkConfirm();
            const auto ringOnTheX = [dlg] {
                const QImage look = dlg->btnClose()->grab().toImage();
                // Samples one pixel at the button's left edge, halfway down, and compares it with
                // the focus ring's colour.
                return look.pixelColor(1, look.height() / 2) == QColor(0xF5, 0xC5, 0x42);
            };
            QVERIFY(!ringOnTheX());
            // Round the Tab order once at most: the focus must come to the "X".
            for (int i = 0; i < 8 && QApplication::focusWidget() != dlg->btnClose(); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dlg->btnClose());
            ringShown = ringOnTheX();
            // Escape must leave the dialog open and still asking.
            QTest::keyClick(dlg->btnClose(), Qt::Key_Escape);
            refused = dlg->isVisible() && dlg->FormMode() == TDeleteFormMode::fmConfirm;
            QTest::keyClick(dlg->btnClose(), Qt::Key(key));
            // Enter presses the button as a click that shows (a moment later); Space at once.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 2000);
            closedByKey = true;
        });
        // Leaving by the X gives drClosed.
        QCOMPARE(TfmDeleteDialog::ShowDeleteDialog(15, {Folder(folder)}, FMain), TDeleteDialogResult::drClosed);
        QVERIFY(startedOnTheBox);
        QVERIFY(ringShown);
        QVERIFY(closedByKey);
        QVERIFY(refused);
        QCOMPARE(CountFiles(folder), 3);
    }

    void theBoxEnablesDeleteAndOnlyThen()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 2);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {Folder(folder)}, FMain));
        dlg->show();
        QVERIFY(!dlg->btnDelete()->isEnabled());
        // The Trash button is already enabled while the box is still unticked.
        QVERIFY(dlg->btnTrash()->isEnabled()); // the box guards only the permanent way
        // Clicking the disabled button changes nothing: the dialog stays on its question.
        ClickWidget(dlg->btnDelete());
        QCOMPARE(dlg->FormMode(), TDeleteFormMode::fmConfirm);
        dlg->chkConfirm()->click();
        QVERIFY(dlg->btnDelete()->isEnabled());
        // Unticking disables the button again.
        dlg->chkConfirm()->click();
        QVERIFY(!dlg->btnDelete()->isEnabled());
        ClickWidget(dlg->btnDelete());
        QCOMPARE(dlg->FormMode(), TDeleteFormMode::fmConfirm);
        QCOMPARE(CountFiles(folder), 2);
    }

    void closeWithXReturns8AndDeletesNothing()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 3);
        bool refused = false;
        QTimer::singleShot(0, FMain, [&] {
            auto* dlg = qobject_cast<TfmDeleteDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // Escape is refused, and close() returns false because the close is ignored while the
            // question is open.
            QTest::keyClick(dlg, Qt::Key_Escape);
            refused = !dlg->close() && dlg->isVisible();
            // The box is ticked first, to show that the X still leaves without deleting anything.
            dlg->chkConfirm()->click();
            dlg->btnClose()->click();
        });
        QCOMPARE(TfmDeleteDialog::ShowDeleteDialog(15, {Folder(folder)}, FMain), TDeleteDialogResult::drClosed);
        QVERIFY(refused);
        QCOMPARE(CountFiles(folder), 3);
    }

    void deletingRefusesEveryCloseThenCompletesAndRescanReturns11()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 4);
        const std::string keep = MakeFiles(tree, QStringLiteral("keep"), 2);
        THold hold;
        bool checked = false;
        QTimer::singleShot(0, FMain, [&] {
            auto* dlg = qobject_cast<TfmDeleteDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The hook is set inside the modal loop before the run starts, holding the worker
            // before its first file.
            dlg->SetWorkerHook(hold.Hook());
            dlg->chkConfirm()->click();
            ClickWidget(dlg->btnDelete());
            QTRY_VERIFY(hold.FReached);

            QCOMPARE(dlg->FormMode(), TDeleteFormMode::fmRunning);
            // While the run goes on, only the progress, Stop and the indicator show; the X is
            // hidden.
            QCOMPARE(VisibleParts(dlg), (QStringList{"imgTrash", "ltProgress", "btnStop", "AniIndicator"}));
            QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Deleting files ..."));
            // Shows 0 B freed, because the worker is held before its first file.
            QCOMPARE(dlg->txtDone()->text(),
                     QStringLiteral("0 B of %1 freed").arg(QString::fromStdString(FormatSize(20))));
            QCOMPARE(dlg->pbDone()->value(), 0);
            // While held, the worker still counts as running, which is why every close below is
            // refused.
            QVERIFY(dlg->WorkerRunning());
            QTest::keyClick(dlg, Qt::Key_Escape);
            QVERIFY(!dlg->close());
            dlg->btnClose()->click(); // hidden, and does nothing while the worker runs
            QVERIFY(dlg->isVisible());

            hold.FRelease = true;
            QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
            // After the run, Rescan takes Stop's place; Details stays hidden because nothing
            // failed.
            QCOMPARE(VisibleParts(dlg), (QStringList{"imgTrash", "ltProgress", "btnRescan"}));
            QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Operation completed"));
            // Four files of five bytes: the whole collected size.
            QCOMPARE(dlg->txtDone()->text(),
                     QStringLiteral("%1 of %1 freed").arg(QString::fromStdString(FormatSize(20))));
            QCOMPARE(dlg->pbDone()->value(), dlg->pbDone()->maximum());
            QCOMPARE(dlg->txtTotalValue()->text(), QStringLiteral("4"));
            QCOMPARE(dlg->txtDeletedValue()->text(), QStringLiteral("4"));
            QCOMPARE(dlg->txtErrorsValue()->text(), QStringLiteral("0"));
            const QRect main = FMain->frameGeometry();
            QCOMPARE(dlg->y(), main.top() + (main.height() - dlg->height()) / 2);
            QTest::keyClick(dlg, Qt::Key_Escape);
            QVERIFY(!dlg->close());
            dlg->btnClose()->click();
            QVERIFY(dlg->isVisible());
            checked = true;
            ClickWidget(dlg->btnRescan());
        });
        // Rescan ends the modal loop with drRescan.
        QCOMPARE(TfmDeleteDialog::ShowDeleteDialog(20, {Folder(folder, 20)}, FMain), TDeleteDialogResult::drRescan);
        QVERIFY(checked);
        QCOMPARE(CountFiles(folder), 0);
        // The keep folder was never collected, so its two files stay.
        QCOMPARE(CountFiles(keep), 2);
    }

    void failuresShowInTheRedCounterAndInTheDetails()
    {
        // A collected folder that became a link since the scan is one failure; it is left alone.
        QTemporaryDir tree;
        // c's two files get deleted; the link to decoy is the one failure.
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 2);
        const std::string decoy = MakeFiles(tree, QStringLiteral("decoy"), 3);
        const std::string link = tree.path().toStdString() + "/was-a-folder";
        QVERIFY(::symlink(decoy.c_str(), link.c_str()) == 0);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {Folder(folder), Folder(link)}, FMain));
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Completed with errors: 1"));
        // The total is 3: c's two files plus the link as one item. Of these, 2 are deleted and 1
        // failed.
        QCOMPARE(dlg->txtTotalValue()->text(), QStringLiteral("3"));
        QCOMPARE(dlg->txtDeletedValue()->text(), QStringLiteral("2"));
        QCOMPARE(dlg->txtErrorsValue()->text(), QStringLiteral("1"));
        // decoy still has its three files because the link is not followed.
        QCOMPARE(CountFiles(decoy), 3);

        QCOMPARE(VisibleParts(dlg.get()), (QStringList{"imgTrash", "ltProgress", "btnDetails", "btnRescan"}));
        QVERIFY(!dlg->txtDetails()->isVisible());
        // Opening Details makes the dialog taller, and closing them brings back this exact height.
        const int closedHeight = dlg->height();
        ClickWidget(dlg->btnDetails());
        QVERIFY(dlg->txtDetails()->isVisible());
        QVERIFY(dlg->height() > closedHeight);
        QCOMPARE(dlg->txtDetails()->toPlainText(),
                 QString::fromStdString(link) + QStringLiteral(": is a symbolic link now; left alone\n"));
        QVERIFY(dlg->txtDetails()->isReadOnly());
        QVERIFY(dlg->txtDetails()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!Overlap(dlg.get(), dlg->txtDetails(), dlg->btnRescan()));
        QVERIFY(!Overlap(dlg.get(), dlg->txtDetails(), dlg->ltProgress()));
        ClickWidget(dlg->btnDetails());
        QVERIFY(!dlg->txtDetails()->isVisible());
        QCOMPARE(dlg->height(), closedHeight);
    }

    void stopEndsTheRunAtAFileBoundaryAndSaysSo()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 6);
        const std::string later = MakeFiles(tree, QStringLiteral("later"), 2);
        THold hold;
        // Held before the third file, so two of c's six files are gone when Stop is pressed.
        hold.FAt = 3;
        std::unique_ptr<TfmDeleteDialog> dlg(
            TfmDeleteDialog::Create(40, {Folder(folder, 30), Folder(later, 10)}, FMain));
        dlg->SetWorkerHook(hold.Hook());
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        QTRY_VERIFY(hold.FReached);
        ClickWidget(dlg->btnStop());
        // Stop disables itself as soon as it is pressed, while the worker is still held.
        QVERIFY(!dlg->btnStop()->isEnabled());
        // After release, the held third file is not deleted: the run ends with two successes, four
        // files left in c and none touched in later.
        hold.FRelease = true;
        QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Stopped"));
        QCOMPARE(dlg->Counters().FSuccess, 2);
        // Two files of five bytes give 10 of the 40 collected bytes freed.
        QCOMPARE(dlg->txtDone()->text(),
                 QStringLiteral("%1 of %2 freed")
                     .arg(QString::fromStdString(FormatSize(10)), QString::fromStdString(FormatSize(40))));
        // 10 of 40 bytes puts the bar at a quarter of its maximum.
        QCOMPARE(dlg->pbDone()->value(), dlg->pbDone()->maximum() / 4);
        QCOMPARE(CountFiles(folder), 4);
        QCOMPARE(CountFiles(later), 2);
        QCOMPARE(VisibleParts(dlg.get()), (QStringList{"imgTrash", "ltProgress", "btnRescan"}));
    }

    void theTrashWayMovesEachItemWholeWithoutTheBox()
    {
        QTemporaryDir tree;
        // XDG_DATA_HOME points into the temporary folder, so the trash is made under data/Trash
        // there.
        testsupport::TScopedEnv data("XDG_DATA_HOME", tree.path().toStdString() + "/data");
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 3);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(15, {Folder(folder, 15)}, FMain));
        dlg->show();
        // The trash way needs no ticked box.
        ClickWidget(dlg->btnTrash());
        QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        QCOMPARE(dlg->txtTotal()->text(), QStringLiteral("Total items"));
        QCOMPARE(dlg->txtDeleted()->text(), QStringLiteral("Moved to Trash"));
        // The folder moves whole as one item, so the count is 1, not its three files.
        QCOMPARE(dlg->txtDeletedValue()->text(), QStringLiteral("1"));
        QCOMPARE(dlg->txtDone()->text(),
                 QStringLiteral("%1 of %1 moved to Trash").arg(QString::fromStdString(FormatSize(15))));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(folder)));
        // The folder keeps its name and its three files inside the trash's files folder.
        QCOMPARE(CountFiles(tree.path().toStdString() + "/data/Trash/files/c"), 3);
    }

    void aRunThatCannotStartEndsWithItsReason()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 2);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {Folder(folder)}, FMain));
        // The starter throws as a failed thread start would; the dialog must catch this and end
        // the run at once.
        dlg->SetThreadStarter([](const std::function<void()>&) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
        });
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        // No QTRY is needed: the end state is reached as soon as the click returns.
        QCOMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        QVERIFY(!dlg->WorkerRunning());
        QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("The deletion could not be started"));
        // The shown reason begins with the exception's message.
        QVERIFY(dlg->txtDone()->text().startsWith(QStringLiteral("no thread")));
        QCOMPARE(VisibleParts(dlg.get()), (QStringList{"imgTrash", "ltProgress", "btnRescan"}));
        QCOMPARE(CountFiles(folder), 2);
    }

    void closingTheMainWindowStopsTheRunAtAFileBoundary()
    {
        QTemporaryDir tree;
        // With the hook's 10 ms per file, 200 files take about two seconds, which leaves time to
        // close the window during the run.
        const int files = 200;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), files);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {Folder(folder)}, FMain));
        dlg->SetWorkerHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        // The counters move during the run, about twice a second.
        QTRY_VERIFY_WITH_TIMEOUT(dlg->txtTotalValue()->text() != QLatin1String("0"), 5000);
        QVERIFY(dlg->WorkerRunning());
        // Closing the main window must stop the worker and hide the dialog before close returns.
        FMain->close();
        QVERIFY(!dlg->WorkerRunning());
        QVERIFY(!dlg->isVisible());
        // The dialog ends with result 8.
        QCOMPARE(dlg->result(), 8);
        const TDeleteCounters counts = dlg->Counters();
        // Every file that was tried either succeeded or failed, and the folder lost exactly the
        // successes.
        QCOMPARE(counts.FTotal, counts.FSuccess + counts.FErrors);
        QVERIFY(counts.FTotal < files);
        QCOMPARE(CountFiles(folder), files - counts.FSuccess);
        QCOMPARE(dlg->txtDeletedValue()->text(), QString::number(counts.FSuccess));
    }

private:
    // Made in init and deleted in cleanup for each test.
    QWidget* FMain = nullptr;
};

QUARVEL_UI_TEST_MAIN(DeleteDialogTest)
#include "DeleteDialogTest.moc"
