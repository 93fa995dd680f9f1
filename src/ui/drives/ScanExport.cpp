// SPDX-License-Identifier: GPL-3.0-or-later
// The writing runs on a worker thread that only touches its job (atomics while it
// runs, the outcome once it ends); the dialog reads the count on a timer and is told the end
// through a TUiReceiver, then joins the thread. The dialog cannot go before its worker has ended,
// as the temporary file must be gone by then: a cancel (the button, Escape, the window's close, the
// main window closing) stops the walk at its next report and the dialog waits for that.
#include "ui/drives/ScanExport.h"

#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"
#include "engine/exchange/ExportFile.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/PathUtil.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

namespace {

std::function<void()>& ProgressHook()
{
    static std::function<void()> hook;
    return hook;
}

enum class TSaveEnd : std::uint8_t {
    seSaved,
    seCancelled,
    seFolderFailed, // the folder could not be read at all
    seWriteFailed,  // the file could not be written or put in place
};

// One save, shared by the dialog and its worker.
struct TSaveJob {
    std::string Folder;
    std::shared_ptr<const TScanner> Scanner;
    std::string File;
    std::atomic<bool> Cancel{false};
    std::atomic<std::uint64_t> Files{0};
    std::function<void()> Hook;
    // Set by the worker before it ends.
    TSaveEnd End = TSaveEnd::seWriteFailed;
    std::string Reason;
    TExportCounts Counts;
};

#ifndef _WIN32

// A scan kept without its record of every file (one read back from the history): the folder is
// scanned again for it, with the same size limit, its record beyond half the free memory kept in
// a scratch file beside aFile. Null when the folder cannot be scanned, or the save was cancelled
// meanwhile (aJob says which).
std::shared_ptr<const TFileIndex> ScanAgain(TSaveJob& aJob)
{
    std::string reason;
    if (!CanExportFolder(aJob.Folder, reason)) {
        aJob.End = TSaveEnd::seFolderFailed;
        aJob.Reason = reason;
        return nullptr;
    }
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    if (aJob.Scanner)
        scanner->SetRules(aJob.Scanner->Rules()); // the file holds what the scan on show counted
    scanner->SpillFiles(ExportSpillRule(aJob.File));
    scanner->Scan(aJob.Folder, aJob.Scanner ? aJob.Scanner->FileSizeLimit() : 0, 0);
    while (!scanner->Idle()) {
        if (aJob.Cancel.load(std::memory_order_relaxed))
            scanner->Stop();
        aJob.Files.store(scanner->Progress().FFiles, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (scanner->Wait() && scanner->Files()) {
        if (const std::string& failure = scanner->Files()->Entries().SpillFailure(); !failure.empty())
            LogFailure("No scratch file could be written for the scan of " + aJob.Folder + " (" + failure +
                       "); its record stayed in memory");
        return scanner->Files();
    }
    aJob.End = aJob.Cancel.load() ? TSaveEnd::seCancelled : TSaveEnd::seFolderFailed;
    aJob.Reason = scanner->Failed() ? ScanFailedText(scanner->Failure()) : Translate("the scan did not finish");
    return nullptr;
}

// The save itself, on the worker thread. The file is checked, and its new file made, before a
// scan runs for it: a file that cannot be written costs no scan.
void RunSave(TSaveJob& aJob)
{
    const auto progress = [&aJob](const TExportCounts& aCounts) {
        aJob.Files.store(aCounts.Files, std::memory_order_relaxed);
        if (aJob.Hook)
            aJob.Hook();
        return !aJob.Cancel.load(std::memory_order_relaxed);
    };
    const std::unique_ptr<TExportTarget> target = TExportTarget::Open(aJob.File, aJob.Reason);
    if (!target) {
        aJob.End = TSaveEnd::seWriteFailed;
        return;
    }
    std::shared_ptr<const TFileIndex> index = aJob.Scanner ? aJob.Scanner->Files() : nullptr;
    if (!index && !(index = ScanAgain(aJob)))
        return;
    const TExportEnd end = target->Write(*index, aJob.Scanner ? aJob.Scanner->Rules() : TScanRules(),
                                         ExportCompressionOf(aJob.File), aJob.Counts, aJob.Reason, progress);
    aJob.Files.store(aJob.Counts.Files, std::memory_order_relaxed);
    switch (end) {
    case TExportEnd::eeSaved: aJob.End = TSaveEnd::seSaved; break;
    case TExportEnd::eeCancelled: aJob.End = TSaveEnd::seCancelled; break;
    case TExportEnd::eeFolderFailed: aJob.End = TSaveEnd::seFolderFailed; break;
    case TExportEnd::eeWriteFailed: aJob.End = TSaveEnd::seWriteFailed; break;
    }
}

#endif

constexpr int kWidth = 531;
constexpr int kMargin = 25;
constexpr int kTextLeft = 130;
constexpr int kTextWidth = kWidth - kTextLeft - kMargin;
constexpr int kPictureSize = 80;
constexpr int kBarGap = 14;
constexpr int kBarHeight = 8;
constexpr int kCountGap = 8;
constexpr int kCountHeight = 22;
constexpr int kButtonHeight = 40;
constexpr int kButtonPadding = 40;
constexpr int kMinButtonWidth = 110;
constexpr int kProgressSteps = 1000;
constexpr int kRefreshMs = 100;
constexpr int kMaxHeadingLines = 3;

// The progress dialog of one save. It ends (with 0) only when its worker has ended.
class TScanExportDialog : public QDialog {
public:
    TScanExportDialog(QWidget* aParent, TSaveJob& aJob, std::uint64_t aExpected)
        : QDialog(aParent, Qt::Dialog | Qt::FramelessWindowHint),
          FJob(aJob),
          FExpected(aExpected)
    {
        setObjectName(QStringLiteral("fmScanExport"));
        setAttribute(Qt::WA_StyledBackground, true);
        setModal(true);
        setWindowTitle(Tr("Save Scan"));

        auto* picture = new TSvgPicture(QStringLiteral(":/images/folder.svg"), this);
        picture->setObjectName(QStringLiteral("imgFolder"));
        picture->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);

        FtxtOperation = new QLabel(this);
        FtxtOperation->setObjectName(QStringLiteral("txtOperation"));
        FtxtOperation->setTextFormat(Qt::PlainText);
        FtxtOperation->setWordWrap(true);
        FpbSaved = new QProgressBar(this);
        FpbSaved->setObjectName(QStringLiteral("pbSaved"));
        FpbSaved->setTextVisible(false);
        FtxtCount = new QLabel(this);
        FtxtCount->setObjectName(QStringLiteral("txtCount"));
        FtxtCount->setTextFormat(Qt::PlainText);
        FbtnCancel = new TGradientButton(this);
        FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
        FbtnCancel->Caption()->setObjectName(QStringLiteral("txtCancel"));
        FbtnCancel->Caption()->setText(Tr("Cancel"));
        FbtnCancel->setAccessibleName(Tr("Cancel"));
        connect(FbtnCancel, &TGradientButton::clicked, this, &TScanExportDialog::CancelClick);

        FTimer = new QTimer(this);
        FTimer->setInterval(kRefreshMs);
        connect(FTimer, &QTimer::timeout, this, &TScanExportDialog::ShowCount);

        if (FExpected == 0)
            FpbSaved->setRange(0, 0); // a busy bar
        else
            FpbSaved->setRange(0, kProgressSteps);
        ensurePolished();
        ShowHeading();
        ShowCount();
        PlaceParts();
        // Closing the main window must not leave the walk writing behind it.
        if (aParent) {
            FOwnerWindow = aParent->window();
            FOwnerWindow->installEventFilter(this);
            const QRect main = FOwnerWindow->frameGeometry();
            move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
        }
    }

    ~TScanExportDialog() override
    {
        if (FOwnerWindow)
            FOwnerWindow->removeEventFilter(this);
        Finish(); // never happens with a running worker but for an exception past exec
    }
    TScanExportDialog(const TScanExportDialog&) = delete;
    TScanExportDialog& operator=(const TScanExportDialog&) = delete;

    // Starts the worker and shows the dialog until the worker has ended. False when no thread
    // could be started (then nothing was written).
    bool Run()
    {
#ifndef _WIN32
        const TUiReceiver receiver(this);
        try {
            FThread = std::thread([this, receiver] {
                RunSave(FJob);
                receiver.Post([this] { Finish(); });
            });
        } catch (const std::exception& e) {
            FJob.End = TSaveEnd::seWriteFailed;
            FJob.Reason = e.what();
            return false;
        }
        FTimer->start();
        exec();
        Finish();
        return true;
#else
        return false;
#endif
    }

protected:
    void closeEvent(QCloseEvent* aEvent) override
    {
        // The window manager's close cancels; the dialog goes once the worker has ended.
        CancelClick();
        if (FThread.joinable())
            aEvent->ignore();
        else
            aEvent->accept();
    }
    void reject() override
    {
        // Escape cancels as the button does.
        CancelClick();
        if (!FThread.joinable())
            QDialog::reject();
    }
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aWatched == FOwnerWindow && aEvent->type() == QEvent::Close && isVisible()) {
            // The main window closes: the walk stops at its next check, and the file goes.
            CancelClick();
            Finish();
        }
        return QDialog::eventFilter(aWatched, aEvent);
    }

private:
    void CancelClick()
    {
        if (FJob.Cancel.exchange(true))
            return;
        FbtnCancel->setEnabled(false);
        FtxtOperation->setText(Tr("Stopping ..."));
    }

    // The worker has ended (or is told to end and waited for): the dialog ends too.
    void Finish()
    {
        if (FThread.joinable())
            FThread.join();
        FTimer->stop();
        if (isVisible())
            done(0);
    }

    void ShowHeading()
    {
        // The folder is cut in the middle so that the heading keeps to a few lines.
        const QString folder = QString::fromStdString(FJob.Folder);
        const QString shown =
            FtxtOperation->fontMetrics().elidedText(folder, Qt::ElideMiddle, kTextWidth * (kMaxHeadingLines - 1));
        FtxtOperation->setText(Tr("Saving the scan of %1...").arg(shown));
    }

    void ShowCount()
    {
        const std::uint64_t files = FJob.Files.load(std::memory_order_relaxed);
        const QString count = QString::fromStdString(FormatCount(files));
        if (FExpected == 0 || files > FExpected) {
            // Without a count to reach (or past it, the tree having grown), the count alone.
            FtxtCount->setText(Tr("%1 files written").arg(count));
            if (FExpected != 0)
                FpbSaved->setValue(kProgressSteps * 99 / 100);
            return;
        }
        // Until the end the bar stops short of full: only the rename makes the file.
        const double share = std::min(0.99, static_cast<double>(files) / static_cast<double>(FExpected));
        FpbSaved->setValue(static_cast<int>(std::lround(share * kProgressSteps)));
        FtxtCount->setText(Tr("%1 of %2 files").arg(count, QString::fromStdString(FormatCount(FExpected))));
    }

    void PlaceParts()
    {
        const int heading = FtxtOperation->heightForWidth(kTextWidth);
        FtxtOperation->setGeometry(kTextLeft, kMargin, kTextWidth, heading);
        const int barTop = kMargin + heading + kBarGap;
        FpbSaved->setGeometry(kTextLeft, barTop, kTextWidth, kBarHeight);
        FtxtCount->setGeometry(kTextLeft, barTop + kBarHeight + kCountGap, kTextWidth, kCountHeight);
        const int partsBottom = std::max(barTop + kBarHeight + kCountGap + kCountHeight, kMargin + kPictureSize);
        const int height = partsBottom + 20 + kButtonHeight + kMargin;
        QLabel* caption = FbtnCancel->Caption();
        caption->ensurePolished();
        const int buttonWidth =
            std::max(kMinButtonWidth, caption->fontMetrics().horizontalAdvance(caption->text()) + kButtonPadding);
        FbtnCancel->setGeometry(kWidth - kMargin - buttonWidth, height - kMargin - kButtonHeight, buttonWidth,
                                kButtonHeight);
        setFixedSize(kWidth, height);
    }

    TSaveJob& FJob;
    std::uint64_t FExpected;
    QLabel* FtxtOperation = nullptr;
    QProgressBar* FpbSaved = nullptr;
    QLabel* FtxtCount = nullptr;
    TGradientButton* FbtnCancel = nullptr;
    QTimer* FTimer = nullptr;
    QPointer<QWidget> FOwnerWindow;
    std::thread FThread;
};

void ShowError(const std::string& aHeader, const std::string& aText)
{
    TAppDialogCheckState noCheck = TAppDialogCheckState::dcsHidden;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, aHeader, aText, {"OK"}, 1, "", noCheck, true);
}

} // namespace

void SetScanExportProgressHook(std::function<void()> aHook) { ProgressHook() = std::move(aHook); }

QString ScanSavedNotice(const std::string& aFile)
{
    return Tr("The scan was saved to %1.").arg(QString::fromStdString(LastPathComponent(aFile)));
}

bool SaveScanExport(QWidget* aParent, const std::shared_ptr<const TScanner>& aScanner, const std::string& aFolder,
                    const std::string& aFile, std::uint64_t aExpectedFiles)
{
    const std::string failed = "The scan of " + aFolder + " could not be saved to " + aFile + ": ";
#ifdef _WIN32
    (void)aParent;
    (void)aScanner;
    (void)aExpectedFiles;
    LogFailure(failed + "not available on this system");
    ShowError("The scan could not be saved", aFile + "\nnot available on this system");
    return false;
#else
    TSaveJob job;
    job.Folder = aFolder;
    job.Scanner = aScanner;
    job.File = aFile;
    job.Hook = ProgressHook();
    bool ran = false;
    {
        TScanExportDialog dialog(aParent, job, aExpectedFiles);
        ran = dialog.Run();
    }
    if (!ran)
        job.End = TSaveEnd::seWriteFailed; // no thread to run it: nothing was written
    switch (job.End) {
    case TSaveEnd::seSaved:
        LogEntry("The scan of " + aFolder + " was saved to " + aFile + ": " + std::to_string(job.Counts.Folders) +
                     " folders, " + std::to_string(job.Counts.Files) + " files, " +
                     std::to_string(job.Counts.Unreadable) + " folders marked as unread",
                 TLogLevel::All);
        if (job.Counts.Unreadable > 0)
            TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                                      "The scan was saved. Some folders could not be read; the file marks them as "
                                      "unread.",
                                      {"OK"}, 1, false);
        return true;
    case TSaveEnd::seCancelled: return false;
    case TSaveEnd::seFolderFailed:
        LogFailure(failed + "the folder cannot be read: " + job.Reason);
        ShowError("The folder could not be read", aFolder + "\n" + job.Reason);
        return false;
    case TSaveEnd::seWriteFailed:
        LogFailure(failed + job.Reason);
        ShowError("The scan could not be saved", aFile + "\n" + job.Reason);
        return false;
    }
    return false;
#endif
}
