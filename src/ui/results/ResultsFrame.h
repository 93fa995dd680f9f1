// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: one folder of a finished scan at a time, as a pie chart of its biggest
// subfolders, a coloured list of those and of its biggest files, the drive's free and total space,
// a path bar to walk back up, and the collected area from which the user hands items to deletion.
// What is shown is computed by TResultsModel; this class shows it and turns input into navigation.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/history/HistoryFormat.h"
#include "engine/results/DeleteWorker.h"
#include "engine/results/FileSearch.h"
#include "engine/results/ResultsModel.h"
#include "platform/Drives.h"
#include "ui/kit/Screen.h"
#include "ui/results/DeleteDialog.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QChartView;
class QDrag;
class QLabel;
class QVBoxLayout;
class QMenu;
class QMimeData;
class QPieSeries;
class QPieSlice;
class QComboBox;
class QPushButton;
class QTimer;
class TBinArea;
class TTreemapView;
struct TIndexItem;
class TPieLabels;
class TResultsListPanel;
class TGradientButton;
class TFadeShade;
class TFolderListBox;
struct TFolderListBoxItem;
class TCrumbCallout;
class TSvgPicture;
class TSearchField;
class TSearchOptions;
class TFileTypesView;
class TFileAgesView;

class TfrResultsFrame : public TScreen, public IResultsView {
    Q_OBJECT
public:
    explicit TfrResultsFrame(QWidget* aParent = nullptr);
    ~TfrResultsFrame() override;

    // A new scan entry (the ScanInfo property).
    void SetScanInfo(const TScanItemInfo& aItem) override;
    void ReturnAfterRescan(const TScanItemInfo& aItem) override;
    IResultsView* AsResultsView() override { return this; }
    void UpdateTranslation() override;
    QSize minimumSizeHint() const override { return {kScreenMinSize.X, kScreenMinSize.Y - 32}; }

    // Hand-offs, replaceable for tests: the deletion dialog, opening a path with its program,
    // showing it in the file manager, and running a row's drag (until it is dropped or given up).
    std::function<TDeleteDialogResult(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                      QWidget* aParent)>
        DeleteStep;
    std::function<void(const std::string&)> OpenPath;
    std::function<void(const std::string&)> ShowInFileManager;
    std::function<void(QDrag&)> RunDrag;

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
    // Collects a row of the folder's list (or of the list beside it), with the rows selected
    // with it; returns a row of the collected list, with the rows selected with it.
    void CollectRow(int aRow);
    void CollectRow(const TFolderListBox* aList, int aRow);
    // Collects each row of aRows of aList that is not collected yet (not for a saved scan).
    void CollectRows(const TFolderListBox* aList, const std::vector<int>& aRows);
    void ReturnCollected(int aRow);
    // The menu of a chart slice: the menu of its row (none for the remainder).
    void SliceContextMenu(int aValueIndex, const QPoint& aGlobalPos);
    // Enter on a row of the folder's list: a folder opens on this screen, a file with its program.
    void FolderItemActivate(int aRow);
    void btnDeleteClick();
    void UpdateCollected();

    // Scans the folder on show again (F5, "Rescan this folder") and, when that walk is done,
    // shows its new totals and its ancestors' in place; the drive entry follows. Items collected
    // in that folder are given back. Does nothing while a refresh runs.
    void RefreshFolder();
    bool Refreshing() const { return FRefresh != nullptr; }
    // A saved scan of a tree that is not on this machine: shown from the scan alone; nothing can
    // be deleted, refreshed or opened.
    bool Elsewhere() const { return FElsewhere; }

    // The comparison with an earlier saved scan of the same folder: the choice lists them newest
    // first (only scans made before this one, with its size limit), then "No comparison".
    void CompareWith(int aChoice);
    bool Comparing() const { return FModel.Comparison() != nullptr; }
    void SetByGrowth(bool aByGrowth);

    // What takes the chart's place: nothing, the rest of the folder, the largest files, or the
    // folders that could not be read.
    enum class TListView { lvChart, lvRest, lvLargest, lvUnreadable, lvSearch, lvTypes, lvAges, lvFiles };
    // The rest of the folder on show: what its rows leave out, or, opened from the grey slice,
    // all that the slice counts (the files with rows too).
    void ShowRest(bool aAsTheSlice = false);
    void ShowLargestFiles();
    void ShowUnreadable();
    // Why the scan's folder aKey could not be read, as a row says it; empty when it could.
    QString UnreadableReason(const std::string& aKey) const;
    void ShowChart();
    TListView ListView() const { return FListView; }

    // The search (Ctrl+F): the field in the path bar and, while its list is on show, the choices
    // above the found files. A search runs on a worker thread after the user pauses typing; a
    // newer one waits for it and replaces its result. Found files are the scan's (its record of
    // every file): a scan kept without that record cannot be searched.
    void FocusSearch();
    void SearchNow();
    bool Searching() const { return FSearchRunning; }
    // The last search's result, as found (collected files are still in it).
    const std::optional<TSearchResult>& Found() const { return FFound; }
    TSearchField* edSearch() const { return FedSearch; }
    TSearchOptions* SearchOptions() const { return FltSearchOptions; }

    // What kinds of files, and how old, lie below the folder on show (views in the chart's
    // place); a click there lists those files (lvFiles), whose "back" returns to the view.
    void ShowTypes();
    void ShowAges();
    void ShowFilesOf(const TFileFilterRules& aRules, const QString& aTitle);
    TFileTypesView* TypesView() const { return FTypesView; }
    TFileAgesView* AgesView() const { return FAgesView; }
    QPushButton* btnTypes() const { return FbtnTypes; }
    QPushButton* btnAges() const { return FbtnAges; }

    // How files are weighed everywhere on the screen: by their length (the default) or by the
    // space they take on the drive, a file with several names once; remembered in the settings.
    // Needs the scan's record of every file. Comparisons with saved scans stay by length, and say so.
    void SetSizeOnDisk(bool aOn);
    bool SizeOnDisk() const { return FModel.WeighsBySpace(); }
    // Whether folder rows say how many files lie below them; remembered in the settings.
    void SetFileCounts(bool aOn);
    QPushButton* btnSizeOnDisk() const { return FbtnSizeOnDisk; }

    // The folder as a treemap in the pie's place (remembered in the settings); in a window too
    // small for a chart the lists stand alone, as with the pie.
    void SetTreemap(bool aOn);
    bool TreemapOnShow() const;
    QPushButton* btnTreemap() const { return FbtnTreemap; }
    TTreemapView* Treemap() const { return FTreemap; }
    QPushButton* btnFileCounts() const { return FbtnFileCounts; }
    // A click on a row of the list beside the chart: a folder opens; a file of the largest files
    // list is shown in its folder.
    void PanelItemClick(int aRow);
    void PanelItemActivate(int aRow);
    // Shows the folder that holds aFile with aFile's row as the current one: among the folder's
    // rows, or in the rest of the folder.
    void ShowFileInFolder(const std::string& aFile);
    // Too little room for a readable chart: the lists alone.
    bool ListsAlone() const { return FListsAlone; }
    // Where the chart's labels are drawn, in the chart view's coordinates (shown labels only),
    // and the area they must stay in.
    std::vector<QRectF> ChartLabelRects() const;
    QRectF ChartLabelArea() const;

    const TResultsModel& Model() const { return FModel; }
    const TScanItemInfo& ScanInfo() const { return FScanInfo; }
    const std::string& CurrentPath() const { return FModel.CurrentPath(); }

    // The controls, by their design names (for tests and tools).
    QWidget* ltNavigation() const { return FltNavigation; }
    TCrumbCallout* crDisksAndFolders() const { return FcrDisksAndFolders; }
    TCrumbCallout* lbRootPath() const { return FlbRootPath; }
    QLabel* txtDriveLabel() const { return FtxtDriveLabel; }
    QLabel* txtUsed() const { return FtxtUsed; }          // what the scan found in the folder on show
    QWidget* ltDriveUsed() const { return FltDriveUsed; } // at a drive's root: the drive's used space
    QLabel* txtDriveUsedCaption() const { return FtxtDriveUsedCaption; }
    QLabel* txtDriveUsed() const { return FtxtDriveUsed; }
    QLabel* txtLowerBound() const { return FtxtLowerBound; } // "12 folders could not be read: ..."
    QLabel* txtGapNote() const { return FtxtGapNote; }       // why found and used differ, when they do
    QLabel* txtChanged() const { return FtxtChanged; }       // "Changed since the scan", when it has
    QPushButton* btnScanAgain() const { return FbtnScanAgain; }
    TFolderListBox* FolderList() const { return FFolderList; }
    QLabel* txtFreeSpace() const { return FtxtFreeSpace; }
    QLabel* txtFree() const { return FtxtFree; }
    QLabel* txtTotalSpace() const { return FtxtTotalSpace; }
    QLabel* txtTotal() const { return FtxtTotal; }
    QChartView* SpaceChart() const { return FSpaceChart; }
    QPieSeries* PieSeries() const { return FPieSeries; }
    TBinArea* ltBin() const { return FltBin; }
    TFolderListBox* CollectedListBox() const { return FCollectedListBox; }
    QLabel* txtDropHere() const { return FtxtDropHere; }
    TSvgPicture* imgDropArrow() const { return FimgDropArrow; }
    TSvgPicture* imgDropArrowActive() const { return FimgDropArrowActive; }
    TGradientButton* btnDelete() const { return FbtnDelete; }
    TResultsListPanel* ListPanel() const { return FListPanel; }
    QPushButton* btnLargestFiles() const { return FbtnLargest; }
    QComboBox* cbCompare() const { return FcbCompare; }
    QPushButton* btnGrowth() const { return FbtnGrowth; }
    QLabel* txtChange() const { return FtxtChange; } // the folder's change since the compared scan
    QLabel* txtItems() const { return FtxtItems; }   // "1,234 files in 56 folders" below the folder
    TFadeShade* rcFade() const { return FrcFade; }
    // The crumbs after the root crumb, in path order.
    std::vector<TCrumbCallout*> Crumbs() const;
    QMenu* ItemMenu() const { return FItemMenu; }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BuildControls();
    void BuildStructureHeader(QVBoxLayout* aColumn);
    void BuildStructure();
    void BuildContent();
    void ShowTotals(const std::string& aPath, bool aDriveRoot);
    void FitFolderList();
    void DisplayFolder(const std::string& aPath);
    void ShowTopValues();
    void UpdatePieLabels();
    void ShowFileRows();
    void FillListPanel();
    void FillUnreadableList();
    void BuildItemsLine(QVBoxLayout* aColumn);
    void BuildListPanel();
    void BuildSearch();
    void BuildViews();
    void FillFilesList();
    void RefreshView();
    void ShowView(TListView aView, QWidget* aWidget);
    // The search's and the views' rows of found files, named by their path below aBelow.
    std::vector<std::unique_ptr<TFolderListBoxItem>> FoundRows(const std::vector<TSizedPath>& aFiles,
                                                               const std::string& aBelow) const;
    void FillSearchList();
    void SearchDone(std::uint64_t aGeneration, TSearchResult aResult);
    // Asks the search that runs, if one does, to end now: its answer is dropped.
    void StopSearch();
    QString SearchTitle() const;
    void LayoutBody();
    void UpdateNavigation(const std::string& aPath);
    void LayoutNavigation();
    void LayoutBin();
    int BinHeight() const;
    void SetChartHitTest(bool aOn);
    void BeginAutoDrag(TFolderListBox* aList, int aRow);
    void FolderItemDragEnd();
    void ShowItemMenu(const TFolderListBox* aList, int aRow, const QPoint& aGlobalPos);
    void ShowFolderMenu(const QPoint& aGlobalPos);
    void AddRefreshAction();
    void AddPathActions(const std::string& aPath);
    static QString ElsewhereText();
    void RefreshTick();
    void LoadComparisons();
    void RebuildComparison();
    void ShowChangeRows();
    void ShowLeftOutRows();
    void ShowFolderChange(const std::string& aPath);
    void DecorateChange(TFolderListBoxItem& aRow) const;
    // Where the disk has moved on since the scan, as far as the folders opened have shown: in the
    // folder itself, or in a folder below it. Said on the header and on the rows until F5.
    enum class TDiskChange : std::uint8_t { dcNone, dcHere, dcBelow };
    TDiskChange DiskChangeOf(const std::string& aPath) const;
    void NoteDiskChange(const std::string& aPath);
    void ForgetDiskChangesIn(const std::string& aFolderKey);
    void ShowDiskChange(const std::string& aPath);
    void DecorateDiskChange(TFolderListBoxItem& aRow) const;
    void DecorateCount(TFolderListBoxItem& aRow) const;
    void BuildWeighing();
    void BuildTreemap();
    void ShowTreemap();
    void TileSelected(const TIndexItem& aItem);
    void ShowTileMenu(const TIndexItem& aItem, const QPoint& aGlobalPos);
    int LayoutViews(int aWidth);
    // aScanner as the screen weighs it (itself, or weighed again by space on the drive).
    std::shared_ptr<const TScanner> Weighed(const std::shared_ptr<TScanner>& aScanner);
    void ApplyWeighing();
    void UpdateWeighingTexts();
    QString RootCaption() const;

    TScanItemInfo FScanInfo;
    TDriveInfo FDriveInfo;
    // Other drives mounted below a scanned drive's root; looked up once, when a note needs it.
    std::optional<std::size_t> FMountsInside;
    TResultsModel FModel;
    std::vector<QPointer<TCrumbCallout>> FCrumbs;
    QWidget* FltStructure = nullptr;
    QWidget* FltDrive = nullptr;
    QWidget* FHorzLine = nullptr;
    QWidget* FltContent = nullptr;
    QLabel* FtxtDelete = nullptr;
    QMenu* FItemMenu = nullptr;
    int FHoveredSlice = -1;    // the slice under the mouse, for its menu
    std::string FRescanFolder; // on show when "Rescan" was asked for; empty when none is pending
    QWidget* FltNavigation = nullptr;
    TCrumbCallout* FcrDisksAndFolders = nullptr;
    TCrumbCallout* FlbRootPath = nullptr;
    QLabel* FtxtDriveLabel = nullptr;
    QLabel* FtxtUsed = nullptr;
    QWidget* FltDriveUsed = nullptr;
    QLabel* FtxtDriveUsedCaption = nullptr;
    QLabel* FtxtDriveUsed = nullptr;
    QLabel* FtxtLowerBound = nullptr;
    QPushButton* FbtnUnreadable = nullptr; // under the lower bound's note: lists the folders
    // The reasons of the scan's unreadable folders by key, read once per scanner.
    mutable std::shared_ptr<const TScanner> FReasonsOf;
    mutable std::map<std::string, std::string> FReasons;
    QLabel* FtxtGapNote = nullptr;
    // The folder on show is not on the disk as the scan found it; the button scans it again (F5).
    QLabel* FtxtChanged = nullptr;
    QPushButton* FbtnScanAgain = nullptr;
    TFolderListBox* FFolderList = nullptr;
    QLabel* FtxtFreeSpace = nullptr;
    QLabel* FtxtFree = nullptr;
    QLabel* FtxtTotalSpace = nullptr;
    QLabel* FtxtTotal = nullptr;
    QChartView* FSpaceChart = nullptr;
    QPieSeries* FPieSeries = nullptr;
    TBinArea* FltBin = nullptr;
    TFolderListBox* FCollectedListBox = nullptr;
    QLabel* FtxtDropHere = nullptr;
    TSvgPicture* FimgDropArrow = nullptr;
    TSvgPicture* FimgDropArrowActive = nullptr;
    TGradientButton* FbtnDelete = nullptr;
    TFadeShade* FrcFade = nullptr;
    TResultsListPanel* FListPanel = nullptr;
    QPushButton* FbtnLargest = nullptr;
    TPieLabels* FPieLabels = nullptr;
    TListView FListView = TListView::lvChart;
    bool FRestAsTheSlice = false;       // lvRest opened from the grey slice: with the files that have rows
    std::shared_ptr<TScanner> FRefresh; // the walk of a refresh, while it runs
    QWidget* FltCompare = nullptr;
    QLabel* FtxtCompare = nullptr;
    QComboBox* FcbCompare = nullptr;
    QPushButton* FbtnGrowth = nullptr;
    QLabel* FtxtChange = nullptr;
    QLabel* FtxtItems = nullptr;
    std::vector<TSavedScanInfo> FSavedScans;       // the choice's scans, newest first
    std::shared_ptr<const TSavedScan> FThen;       // the compared scan
    std::set<std::string> FSeenChanged;            // keys of the folders seen changed on the disk since the scan
    TDiskChange FDiskChange = TDiskChange::dcNone; // of the folder on show
    std::string FRefreshFolder;
    QTimer* FRefreshTimer = nullptr;
    bool FListsAlone = false;
    bool FElsewhere = false;
    TSearchField* FedSearch = nullptr;
    TSearchOptions* FltSearchOptions = nullptr;
    QTimer* FSearchTimer = nullptr; // the pause after typing
    bool FSearchRunning = false;
    bool FSearchAgain = false;                      // the request changed while a search ran
    std::shared_ptr<std::atomic<bool>> FSearchStop; // of the search that runs
    std::uint64_t FSearchGeneration = 0;            // of the newest request
    std::optional<TSearchResult> FFound;
    std::string FFoundBelow;     // the folder key the result was found below
    QWidget* FltViews = nullptr; // the buttons of the views, over the chart
    QPushButton* FbtnTypes = nullptr;
    QPushButton* FbtnAges = nullptr;
    QPushButton* FbtnTreemap = nullptr;
    TTreemapView* FTreemap = nullptr;
    QPushButton* FbtnFileCounts = nullptr;
    QPushButton* FbtnSizeOnDisk = nullptr;
    // The last scan weighed again by space on the drive, and the scan it was weighed from.
    std::shared_ptr<const TScanner> FOnDiskOf;
    std::shared_ptr<const TScanner> FOnDisk;
    TFileTypesView* FTypesView = nullptr;
    TFileAgesView* FAgesView = nullptr;
    TFileFilterRules FFilesRules; // the files on show in lvFiles, and what they are
    QString FFilesTitle;
    TListView FFilesFrom = TListView::lvTypes; // the view they were asked from
};
