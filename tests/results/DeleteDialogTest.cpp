// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog offscreen: its three states, the confirmation box, the refused ways of
// closing it, its two results, and the main window closing during a run. Every run deletes only
// files of the test's own temporary folder.
#include "results/DeleteDialog.h"

#include "app/MainForm.h"
#include "app/UiTestMain.h"
#include "app/WindowWidgets.h"
#include "common/SvgPicture.h"
#include "scan/FormatSize.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <unistd.h>

namespace {

// aCount files of a few bytes in aDir/aSub; returns the folder's path.
std::string MakeFiles(const QTemporaryDir& aDir, const QString& aSub, int aCount)
{
    QDir(aDir.path()).mkpath(aSub);
    const QString folder = aDir.path() + QLatin1Char('/') + aSub;
    for (int i = 0; i < aCount; ++i) {
        QFile f(folder + QStringLiteral("/f%1").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write("bytes");
    }
    return folder.toStdString();
}

int CountFiles(const std::string& aFolder)
{
    return static_cast<int>(QDir(QString::fromStdString(aFolder)).entryList(QDir::Files | QDir::Hidden).size());
}

void ClickWidget(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton, {}, aWidget->rect().center()); }

// Visible parts of a state, as the dialog itself would show them.
QStringList VisibleParts(TfmDeleteDialog* aDlg)
{
    QStringList out;
    const std::pair<const char*, QWidget*> parts[] = {
        {"btnClose", aDlg->btnClose()},   {"imgTrash", aDlg->imgTrash()},     {"ltMessage", aDlg->ltMessage()},
        {"btnDelete", aDlg->btnDelete()}, {"ltProgress", aDlg->ltProgress()}, {"AniIndicator", aDlg->AniIndicator()},
        {"btnRescan", aDlg->btnRescan()},
    };
    for (const auto& [name, widget] : parts)
        if (widget->isVisibleTo(aDlg))
            out << QString::fromLatin1(name);
    return out;
}

// Holds the worker before its first file until released.
struct THold {
    std::atomic<bool> FReached{false};
    std::atomic<bool> FRelease{false};
    TDeleteWorker::TFileHook Hook()
    {
        return [this](const std::string&) {
            FReached = true;
            while (!FRelease)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
};

} // namespace

class DeleteDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallAppLook(); }
    void init()
    {
        FMain = new QWidget;
        FMain->setObjectName(QStringLiteral("fmMain"));
        FMain->setGeometry(100, 80, 1000, 700);
        FMain->show();
    }
    void cleanup() { delete FMain; }

    void confirmationStateAsksAndWaitsForTheBox()
    {
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(1536, {}, FMain));
        dlg->show();
        QCOMPARE(dlg->FormMode(), 1);
        QCOMPARE(VisibleParts(dlg.get()), (QStringList{"btnClose", "imgTrash", "ltMessage", "btnDelete"}));
        QCOMPARE(dlg->txtMessage()->text(),
                 QStringLiteral("Do you want to permanently delete all collected items?\n"
                                "This will free up to %1 of your disk space.")
                     .arg(QString::fromStdString(FormatSize(1536))));
        QCOMPARE(dlg->txtNote()->text(), QStringLiteral("NOTE: This operation cannot be undone"));
        QCOMPARE(dlg->txtDelete()->text(), QStringLiteral("Delete permanently"));
        QCOMPARE(dlg->btnDelete()->width(),
                 dlg->txtDelete()->fontMetrics().horizontalAdvance(dlg->txtDelete()->text()) + 40);
        const int expected = dlg->txtMessage()->height() + dlg->txtNote()->height() + 181;
        QCOMPARE(dlg->height(), expected);
        QCOMPARE(dlg->width(), 531);
        QVERIFY(dlg->txtMessage()->height() > dlg->txtNote()->height()); // two lines
        QCOMPARE(dlg->txtTotalValue()->text(), QStringLiteral("0"));
        const QRect main = FMain->frameGeometry();
        QCOMPARE(dlg->x(), main.left() + (main.width() - dlg->width()) / 2);
        QCOMPARE(dlg->y(), main.top() + (main.height() - dlg->height()) / 2);
    }

    void theBoxEnablesDeleteAndOnlyThen()
    {
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 2);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {folder}, FMain));
        dlg->show();
        QVERIFY(!dlg->btnDelete()->isEnabled());
        ClickWidget(dlg->btnDelete());
        QCOMPARE(dlg->FormMode(), 1);
        dlg->chkConfirm()->click();
        QVERIFY(dlg->btnDelete()->isEnabled());
        dlg->chkConfirm()->click();
        QVERIFY(!dlg->btnDelete()->isEnabled());
        ClickWidget(dlg->btnDelete());
        QCOMPARE(dlg->FormMode(), 1);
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
            QTest::keyClick(dlg, Qt::Key_Escape);
            refused = !dlg->close() && dlg->isVisible();
            dlg->chkConfirm()->click();
            dlg->btnClose()->click();
        });
        QCOMPARE(TfmDeleteDialog::ShowDeleteDialog(15, {folder}, FMain), 8);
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
            dlg->SetWorkerHook(hold.Hook());
            dlg->chkConfirm()->click();
            ClickWidget(dlg->btnDelete());
            QTRY_VERIFY(hold.FReached);

            QCOMPARE(dlg->FormMode(), 2);
            QCOMPARE(VisibleParts(dlg), (QStringList{"imgTrash", "ltProgress", "AniIndicator"}));
            QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Deleting files ..."));
            QCOMPARE(dlg->height(), 246);
            QVERIFY(dlg->WorkerRunning());
            QTest::keyClick(dlg, Qt::Key_Escape);
            QVERIFY(!dlg->close());
            dlg->btnClose()->click(); // hidden, and does nothing while the worker runs
            QVERIFY(dlg->isVisible());

            hold.FRelease = true;
            QTRY_COMPARE(dlg->FormMode(), 3);
            QCOMPARE(VisibleParts(dlg), (QStringList{"imgTrash", "ltProgress", "btnRescan"}));
            QCOMPARE(dlg->txtOperation()->text(), QStringLiteral("Operation completed"));
            QCOMPARE(dlg->height(), 326);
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
        QCOMPARE(TfmDeleteDialog::ShowDeleteDialog(20, {folder}, FMain), 11);
        QVERIFY(checked);
        QCOMPARE(CountFiles(folder), 0);
        QCOMPARE(CountFiles(keep), 2);
    }

    void failuresShowInTheRedCounter()
    {
        // A collected folder that became a link since the scan is one failure; it is left alone.
        QTemporaryDir tree;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), 2);
        const std::string decoy = MakeFiles(tree, QStringLiteral("decoy"), 3);
        const std::string link = tree.path().toStdString() + "/was-a-folder";
        QVERIFY(::symlink(decoy.c_str(), link.c_str()) == 0);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {folder, link}, FMain));
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        QTRY_COMPARE(dlg->FormMode(), 3);
        QCOMPARE(dlg->txtTotalValue()->text(), QStringLiteral("3"));
        QCOMPARE(dlg->txtDeletedValue()->text(), QStringLiteral("2"));
        QCOMPARE(dlg->txtErrorsValue()->text(), QStringLiteral("1"));
        QCOMPARE(CountFiles(decoy), 3);
    }

    void closingTheMainWindowStopsTheRunAtAFileBoundary()
    {
        QTemporaryDir tree;
        const int files = 200;
        const std::string folder = MakeFiles(tree, QStringLiteral("c"), files);
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(10, {folder}, FMain));
        dlg->SetWorkerHook([](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        dlg->show();
        dlg->chkConfirm()->click();
        ClickWidget(dlg->btnDelete());
        // The counters move during the run, about twice a second.
        QTRY_VERIFY_WITH_TIMEOUT(dlg->txtTotalValue()->text() != QLatin1String("0"), 5000);
        QVERIFY(dlg->WorkerRunning());
        FMain->close();
        QVERIFY(!dlg->WorkerRunning());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), 8);
        const TDeleteCounters counts = dlg->Counters();
        QCOMPARE(counts.FTotal, counts.FSuccess + counts.FErrors);
        QVERIFY(counts.FTotal < files);
        QCOMPARE(CountFiles(folder), files - counts.FSuccess);
        QCOMPARE(dlg->txtDeletedValue()->text(), QString::number(counts.FSuccess));
    }

private:
    QWidget* FMain = nullptr;
};

QUARVEL_UI_TEST_MAIN(DeleteDialogTest)
#include "DeleteDialogTest.moc"
