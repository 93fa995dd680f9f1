// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: one folder of a finished scan at a time, as a pie chart of its biggest
// subfolders, a coloured list of those and of its biggest files, the drive's free and total space,
// a path bar to walk back up, and the collected area from which the user hands items to deletion.
// What is shown is computed by TResultsModel; this class shows it and turns input into navigation.
#pragma once

#include "app/ScreenInterfaces.h"
#include "common/AppTypes.h"
#include "common/MessageManager.h"
#include "platform/Drives.h"
#include "results/DeleteWorker.h"
#include "results/ResultsModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QChartView;
class QLabel;
class QMenu;
class QMimeData;
class QPieSeries;
class QPieSlice;
class TBinArea;
class TGradientButton;
class TFadeOverlay;
class TFolderListBox;
class TCrumbCallout;
class TSvgPicture;

class TfrResultsFrame : public QWidget, public ITranslation, public IMinSize, public IResultsView {
    Q_OBJECT
public:
    explicit TfrResultsFrame(QWidget* aParent = nullptr);
    ~TfrResultsFrame() override;

    // IResultsView: a new scan entry (the ScanInfo property).
    void SetScanInfo(const TScanItemInfo& aItem) override;
    void UpdateTranslation() override;
    TMinSize GetMinSize() const override { return kScreenMinSize; }
    QSize minimumSizeHint() const override { return {kScreenMinSize.X, kScreenMinSize.Y - 32}; }

    // Hand-offs, replaceable for tests: the deletion dialog (returns 11 for "Rescan"), opening a
    // path with its program, showing it in the file manager.
    std::function<int(std::int64_t aTotalSize, const std::vector<TDeleteItem>& aItems, QWidget* aParent)> DeleteStep;
    std::function<void(const std::string&)> OpenPath;
    std::function<void(const std::string&)> ShowInFileManager;

    // Navigation and collecting, as the controls trigger them.
    void ShowFolder(const std::string& aPath);
    void SpaceChartClickSeries(int aValueIndex);
    void FolderItemClick(int aRow);
    void lbRootPathClick();
    void crDisksAndFoldersClick();
    void GoUp();
    bool ltBinDragOver(const QMimeData* aData, QObject* aSource) const;
    void ltBinDragDrop(const QMimeData* aData, QObject* aSource);
    // A click on a collected row at aPos (viewport coordinates): returns it if the click hits its circle.
    void CollectedItemClick(int aRow, const QPoint& aPos);
    void btnDeleteClick();
    void UpdateCollected();

    const TResultsModel& Model() const { return FModel; }
    const TScanItemInfo& ScanInfo() const { return FScanInfo; }
    const std::string& CurrentPath() const { return FModel.CurrentPath(); }

    // The controls, by their design names (for tests and tools).
    QWidget* ltNavigation = nullptr;
    TCrumbCallout* crDisksAndFolders = nullptr;
    TCrumbCallout* lbRootPath = nullptr;
    QLabel* txtDriveLabel = nullptr;
    QLabel* txtUsed = nullptr;      // what the scan found in the folder on show
    QWidget* ltDriveUsed = nullptr; // at a drive's root: the drive's used space
    QLabel* txtDriveUsedCaption = nullptr;
    QLabel* txtDriveUsed = nullptr;
    QLabel* txtLowerBound = nullptr; // "12 folders could not be read: ..."
    QLabel* txtGapNote = nullptr;    // why found and used differ, when they do
    TFolderListBox* FolderList = nullptr;
    QLabel* txtFreeSpace = nullptr;
    QLabel* txtFree = nullptr;
    QLabel* txtTotalSpace = nullptr;
    QLabel* txtTotal = nullptr;
    QChartView* SpaceChart = nullptr;
    QPieSeries* PieSeries = nullptr;
    TBinArea* ltBin = nullptr;
    TFolderListBox* CollectedListBox = nullptr;
    QLabel* txtDropHere = nullptr;
    TSvgPicture* imgDropArrow = nullptr;
    TSvgPicture* imgDropArrowActive = nullptr;
    TGradientButton* btnDelete = nullptr;
    TFadeOverlay* rcFade = nullptr;
    // The crumbs after the root crumb, in path order.
    std::vector<TCrumbCallout*> Crumbs() const;
    QMenu* ItemMenu() const { return FItemMenu; }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BuildControls();
    void BuildStructure();
    void BuildContent();
    void ShowTotals(const std::string& aPath, bool aDriveRoot);
    void FitFolderList();
    void ShowTopValues();
    void StaggerSmallSliceLabels();
    void ShowFileRows();
    void UpdateNavigation(const std::string& aPath);
    void LayoutNavigation();
    void LayoutBin();
    void SetChartHitTest(bool aOn);
    void BeginAutoDrag(int aRow);
    void FolderItemDragEnd();
    void DragDropMessageHandler(bool aHitTest);
    void ShowItemMenu(const TFolderListBox* aList, int aRow, const QPoint& aGlobalPos);
    QString RootCaption() const;

    TScanItemInfo FScanInfo;
    TDriveInfo FDriveInfo;
    // Other drives mounted below a scanned drive's root; looked up once, when a note needs it.
    std::optional<std::size_t> FMountsInside;
    TResultsModel FModel;
    TSubscription FDragDropMessage;
    std::vector<QPointer<TCrumbCallout>> FCrumbs;
    QWidget* FltStructure = nullptr;
    QWidget* FltDrive = nullptr;
    QWidget* FHorzLine = nullptr;
    QWidget* FltContent = nullptr;
    QLabel* FtxtDelete = nullptr;
    QMenu* FItemMenu = nullptr;
};
