// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog: asks for an explicit confirmation, deletes the collected items permanently
// on a worker thread (results/DeleteWorker.h) while it shows three live counters, and ends by
// offering a rescan. States: 1 confirmation, 2 deleting, 3 completed. It closes only through its
// "X" in the confirmation state (result 8) and "Rescan" in the completed state (result 11); every
// other way of closing it is refused. If the main window closes during a run, the run stops at the
// next file boundary and the dialog ends with 8.
#pragma once

#include "results/DeleteWorker.h"

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class TSvgPicture;
class TGradientButton;
class TDeleteSpinner;

inline constexpr int kDeleteDialogClosed = 8;
inline constexpr int kDeleteDialogRescan = 11;

class TfmDeleteDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally over aParent's window and returns 8 ("X") or 11 ("Rescan").
    // aTotalSize is the collected total the question announces; aItems are the collected folder
    // keys and file paths, deleted in this order.
    static int ShowDeleteDialog(std::int64_t aTotalSize, const std::vector<std::string>& aItems, QWidget* aParent);

    // The dialog in its confirmation state, not shown yet (ShowDeleteDialog's first steps; tests).
    static TfmDeleteDialog* Create(std::int64_t aTotalSize, const std::vector<std::string>& aItems, QWidget* aParent);
    ~TfmDeleteDialog() override;

    int FormMode() const { return FFormMode; }
    TDeleteCounters Counters() const { return {FTotal, FSuccess, FErrors}; }
    bool WorkerRunning() const { return FTimer.isValid(); }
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
    QWidget* btnDelete() const;
    QWidget* btnRescan() const;
    QLabel* txtDelete() const { return FtxtDelete; }
    QLabel* txtContinue() const { return FtxtContinue; }
    QWidget* AniIndicator() const;

    void chkConfirmChange();
    void btnDeleteClick();
    void btnRescanClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void reject() override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    explicit TfmDeleteDialog(QWidget* aParent);
    void SetFormMode(int aMode);
    void PlaceParts();
    void CenterOverMainWindow();
    void UpdateStats(const TDeleteCounters& aCounters);
    void DeleteThreadTerminate();
    // Stops a running worker at its next file boundary and waits for it.
    void StopWorker();
    void CloseWith(int aResult);

    TSvgPicture* FimgTrash = nullptr;
    QPushButton* FbtnClose = nullptr;
    QWidget* FltMessage = nullptr;
    QLabel* FtxtMessage = nullptr;
    QLabel* FtxtNote = nullptr;
    QCheckBox* FchkConfirm = nullptr;
    QWidget* FltProgress = nullptr;
    QLabel* FtxtOperation = nullptr;
    QWidget* FgplStats = nullptr;
    QLabel* FtxtTotal = nullptr;
    QLabel* FtxtTotalValue = nullptr;
    QLabel* FtxtDeleted = nullptr;
    QLabel* FtxtDeletedValue = nullptr;
    QLabel* FtxtErrors = nullptr;
    QLabel* FtxtErrorsValue = nullptr;
    TGradientButton* FbtnDelete = nullptr;
    QLabel* FtxtDelete = nullptr;
    TGradientButton* FbtnRescan = nullptr;
    QLabel* FtxtContinue = nullptr;
    TDeleteSpinner* FAniIndicator = nullptr;
    QWidget* FOwnerWindow = nullptr;

    std::vector<std::string> FItems;
    std::int64_t FTotal = 0;
    std::int64_t FSuccess = 0;
    std::int64_t FErrors = 0;
    QElapsedTimer FTimer; // valid exactly while the worker runs
    int FFormMode = 0;

    std::unique_ptr<TDeleteWorker> FWorker;
    std::thread FThread;
    TDeleteWorker::TFileHook FWorkerHook;
    bool FClosing = false; // set just before the dialog ends with 8 or 11
};
