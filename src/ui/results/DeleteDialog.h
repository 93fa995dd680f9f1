// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog: asks for an explicit confirmation, then deletes the collected items
// permanently or moves them to the trash on a worker thread (results/DeleteWorker.h) while it shows
// how much of the collected size is done and three live counters, and ends by offering a rescan.
// States: 1 confirmation, 2 deleting (with "Stop"), 3 ended (one line on how it ended, and every
// failure under "Show details"). It closes only through its "X" in the confirmation state (result
// 8) and "Rescan" in the ended state (result 11); every other way of closing it is refused. If the
// main window closes during a run, the run stops at the next file boundary and the dialog ends
// with 8.
#pragma once

#include "engine/files/IndexQueries.h"
#include "engine/results/DeleteWorker.h"
#include "engine/results/LeftOutWeight.h"

#include <atomic>

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TSvgPicture;
class TGradientButton;
class TDeleteSpinner;

class TFileIndex;

// The collected size that the question announces. A scan with a file size limit left the small
// files out of it, but a collected folder loses those too: the size is then the least that is freed.
// What the scan's rules left out below the collected items is found in the scan's record and
// weighed on the disk before the deletion can be confirmed.
struct TDeleteTotal {
    // Implicit: a plain size is a scan without a limit.
    TDeleteTotal(std::int64_t aSize, bool aScanHadSizeLimit = false) : Size(aSize), ScanHadSizeLimit(aScanHadSizeLimit)
    {}
    std::int64_t Size = 0;
    bool ScanHadSizeLimit = false;
    std::shared_ptr<const TFileIndex> Record; // the scan's record of every file; null: none kept
    TWeigh Weigh = TWeigh::wLength;           // how the scan weighs files
};

// How the dialog was left: closed ("X") or with "Rescan".
enum class TDeleteDialogResult : std::uint8_t {
    drClosed,
    drRescan,
};

// The dialog's three states: the question, the run, the outcome.
enum class TDeleteFormMode : std::uint8_t {
    fmNone, // before it is set up
    fmConfirm,
    fmRunning,
    fmDone,
};

class TfmDeleteDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally over aParent's window and says how it was left.
    // aTotal is the collected total the question announces; aItems are the collected items,
    // handled in this order.
    static TDeleteDialogResult ShowDeleteDialog(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                                QWidget* aParent);

    // The dialog in its confirmation state, not shown yet (ShowDeleteDialog's first steps; tests).
    static TfmDeleteDialog* Create(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                   QWidget* aParent);
    // The question's second line: "up to" the size, or "at least" it where collected folders hold
    // files that the scan's size limit or its rules left out; with what the rules left out
    // (aLeftOut, weighed), the sum, and a line that names those places and their weight.
    static QString FreedSpaceText(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                  const TLeftOutWeight* aLeftOut = nullptr);
    ~TfmDeleteDialog() override;

    TDeleteFormMode FormMode() const { return FFormMode; }
    TDeleteCounters Counters() const { return {FTotal, FSuccess, FErrors, FBytes}; }
    bool WorkerRunning() const { return FTimer.isValid(); }
    // Whether what the scan's rules left out below the collected items is being weighed (the two
    // ways are off until it is); what was found once it is done.
    bool Weighing() const { return FWeighing; }
    const TLeftOutWeight& LeftOut() const { return FLeftOut; }
    // For tests: handed to the worker of the next run (called before each file on its thread).
    void SetWorkerHook(TDeleteWorker::TFileHook aHook) { FWorkerHook = std::move(aHook); }

    // Parts, for tests.
    TSvgPicture* imgTrash() const { return FimgTrash; }
    QPushButton* btnClose() const { return FbtnClose; }
    QWidget* ltMessage() const { return FltMessage; }
    QLabel* txtMessage() const { return FtxtMessage; }
    QLabel* txtNote() const { return FtxtNote; }
    QCheckBox* chkConfirm() const { return FchkConfirm; }
    QWidget* ltProgress() const { return FltProgress; }
    QLabel* txtOperation() const { return FtxtOperation; }
    QLabel* txtTotalValue() const { return FtxtTotalValue; }
    QLabel* txtDeletedValue() const { return FtxtDeletedValue; }
    QLabel* txtErrorsValue() const { return FtxtErrorsValue; }
    QLabel* txtTotal() const { return FtxtTotal; }
    QLabel* txtDeleted() const { return FtxtDeleted; }
    QLabel* txtWays() const { return FtxtWays; }
    QProgressBar* pbDone() const { return FpbDone; }
    QLabel* txtDone() const { return FtxtDone; }
    QPlainTextEdit* txtDetails() const { return FtxtDetails; }
    QWidget* btnDelete() const;
    QWidget* btnTrash() const;
    QWidget* btnStop() const;
    QWidget* btnDetails() const;
    QWidget* btnRescan() const;
    QLabel* txtDelete() const { return FtxtDelete; }
    QLabel* txtContinue() const { return FtxtContinue; }
    QWidget* AniIndicator() const;

    void chkConfirmChange();
    void btnDeleteClick();
    void btnTrashClick();
    void btnStopClick();
    void btnDetailsClick();
    void btnRescanClick();
    void btnCloseClick();

    // For tests: the next run's thread is "started" by this instead of std::thread (it may throw,
    // as std::thread does when the system has no thread to give).
    using TThreadStarter = std::function<std::thread(std::function<void()>)>;
    void SetThreadStarter(TThreadStarter aStarter) { FThreadStarter = std::move(aStarter); }

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void reject() override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    explicit TfmDeleteDialog(QWidget* aParent);
    void BuildMessagePanel();
    void BuildProgressPanel();
    void StartRun(TDeleteMode aMode);
    void SetFormMode(TDeleteFormMode aMode);
    void ShowModeTexts(TDeleteMode aMode);
    void ShowDone();
    void PlaceParts();
    void CenterOverMainWindow();
    void UpdateStats(const TDeleteCounters& aCounters);
    void DeleteThreadTerminate();
    // Stops a running worker at its next file boundary and waits for it.
    void StopWorker();
    void CloseWith(int aResult);
    // Finds what the rules left out below the items in the scan's record and, when there is some,
    // weighs it on a thread of its own.
    void StartWeighing(const TDeleteTotal& aTotal);
    void WeighingDone(TLeftOutWeight aWeight);
    void StopWeighing();
    void ShowQuestion();
    void EnableWays();

    TSvgPicture* FimgTrash = nullptr;
    QPushButton* FbtnClose = nullptr;
    QWidget* FltMessage = nullptr;
    QLabel* FtxtMessage = nullptr;
    QLabel* FtxtNote = nullptr;
    QCheckBox* FchkConfirm = nullptr;
    QLabel* FtxtWays = nullptr;
    QWidget* FltProgress = nullptr;
    QLabel* FtxtOperation = nullptr;
    QProgressBar* FpbDone = nullptr;
    QLabel* FtxtDone = nullptr;
    QWidget* FgplStats = nullptr;
    QLabel* FtxtTotal = nullptr;
    QLabel* FtxtTotalValue = nullptr;
    QLabel* FtxtDeleted = nullptr;
    QLabel* FtxtDeletedValue = nullptr;
    QLabel* FtxtErrors = nullptr;
    QLabel* FtxtErrorsValue = nullptr;
    TGradientButton* FbtnDelete = nullptr;
    QLabel* FtxtDelete = nullptr;
    TGradientButton* FbtnTrash = nullptr;
    TGradientButton* FbtnStop = nullptr;
    TGradientButton* FbtnDetails = nullptr;
    QPlainTextEdit* FtxtDetails = nullptr;
    TGradientButton* FbtnRescan = nullptr;
    QLabel* FtxtContinue = nullptr;
    TDeleteSpinner* FAniIndicator = nullptr;
    QWidget* FOwnerWindow = nullptr;

    std::vector<TDeleteItem> FItems;
    std::int64_t FCollectedSize = 0;
    TDeleteTotal FAnnounced{0}; // the collected total as the results screen gave it
    TLeftOutWeight FLeftOut;    // what the rules left out below the items, once weighed
    bool FWeighing = false;     // while it is weighed
    // Set to end the weighing early; shared with its thread, which the dialog never waits for.
    std::shared_ptr<std::atomic<bool>> FWeighStop = std::make_shared<std::atomic<bool>>(false);
    TDeleteMode FMode = TDeleteMode::dmPermanent;
    std::int64_t FTotal = 0;
    std::int64_t FSuccess = 0;
    std::int64_t FErrors = 0;
    std::int64_t FBytes = 0;
    std::string FStartError; // why the run could not be started; empty when it ran
    QElapsedTimer FTimer;    // valid exactly while the worker runs
    TDeleteFormMode FFormMode = TDeleteFormMode::fmNone;

    std::unique_ptr<TDeleteWorker> FWorker;
    std::thread FThread;
    TDeleteWorker::TFileHook FWorkerHook;
    TThreadStarter FThreadStarter;
    bool FClosing = false; // set just before the dialog ends with 8 or 11
};
