// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen: the computer summary on top, the list of drives and added folders with a
// scan button per entry, and the minimum-file-size control at the bottom. Several entries can be
// scanned at once; a 25 ms timer polls their scanners and moves their busy bars. Every scan that
// finishes is kept in the program's scan history (engine/history/AppHistory.h) unless that is
// switched off, and its entry says how much the folder grew since the scan kept before it.
// The list and its rules are the engine's TDrivesModel; this class holds the widgets, in files by
// concern: creation and layout here, DrivesBottomBand.cpp, DrivesList.cpp, DrivesScanning.cpp,
// DrivesMenu.cpp and DrivesSavedScans.cpp.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/core/MessageManager.h"
#include "engine/drives/DriveList.h"
#include "engine/drives/DrivesModel.h"
#include "engine/drives/SmBiosInfo.h"
#include "engine/exchange/ImportFile.h"
#include "engine/scan/Scanner.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/kit/Screen.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class TComputerSummaryBand;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QTimer;
class QVBoxLayout;

// What the screen takes from the platform. A member left empty means the platform's own
// function; tests and the screenshot tool replace some of them.
struct TDrivesFrameSources {
    std::function<std::vector<TDriveInfo>()> Drives; // GetDrives, once at creation
    std::function<TSmBiosInfo()> SystemInfo;         // ReadSystemInfo, on the reader thread
    std::function<std::string()> ComputerName;       // GetComputerName
    std::function<std::string()> OsDescription;      // FormatOsDescription(GetOsVersion())
    // SelectFolders with the screen's title, no initial folder, several folders at once.
    std::function<bool(QWidget* aParent, const std::string& aTitle, std::vector<std::string>& aFolders)> PickFolders;
    // Starts aScanner on aPath (TScanner::Scan).
    std::function<void(TScanner& aScanner, const std::string& aPath, std::int64_t aLimit)> StartScanner;
    std::function<void(const std::string&)> OpenPath;           // OpenInExplorer
    std::function<void(const std::string&)> ShowPathInfo;       // ShowProperties
    std::function<TScanProgress(const TScanner&)> ScanProgress; // TScanner::Progress
    std::function<TTreeCount(const TFileIndex&)> RecordCounts;  // CountBelowStart, of a finished scan
    std::function<double()> Seconds;                            // a steady clock, in seconds
    std::function<std::int64_t()> Now;                          // TScanHistory::NowUtcSeconds
    // Asks for a saved scan to open (PickScanFileToOpen); false when the user cancels.
    std::function<bool(QWidget* aParent, std::string& aFile)> PickSavedScan;
    // Asks where to save a scan, suggesting aName (PickScanFileToSave); false when cancelled.
    std::function<bool(QWidget* aParent, const std::string& aName, std::string& aFile)> PickSaveFile;
    // Writes the export of aScanner, the scan of aFolder, to aFile with progress (SaveScanExport);
    // true once the file is in place (failures are told by it).
    std::function<bool(QWidget* aParent, const std::shared_ptr<const TScanner>& aScanner, const std::string& aFolder,
                       const std::string& aFile, std::uint64_t aExpectedFiles)>
        SaveScan;
};

class TfrDrivesFrame : public TScreen, public IScanHost {
    Q_OBJECT
public:
    explicit TfrDrivesFrame(QWidget* aParent = nullptr, TDrivesFrameSources aSources = {});
    ~TfrDrivesFrame() override;

    // The two bottom buttons' captions and widths. The other texts follow the next
    // time they are drawn (size caption, entry buttons) or keep their language (detail lines).
    void UpdateTranslation() override;
    QSize minimumSizeHint() const override { return {kScreenMinSize.X, kScreenMinSize.Y}; }
    // Scans the first entry whose Path equals aItemInfo.Path exactly (none, nothing); when that scan
    // finishes while this screen is still on show, the results screen takes over again.
    void ScanItem(const TScanItemInfo& aItemInfo) override;
    // Adds each folder that is not listed yet, as "Scan Folder..." does, and scans every one of
    // them (a listed one too); the last is scrolled into view. Scans started so stay on this screen.
    void AddAndScanFolders(const std::vector<std::string>& aPaths) override;
    IScanHost* AsScanHost() override { return this; }
    // Opens each file as a saved scan (an export of this program, ncdu or gdu): an entry is
    // added at once and reads the file in the background; it is named after the machine the scan
    // was made on (when the file says) and the moment, and shows the scan like any other. A file
    // that cannot be read leaves no entry and is told.
    void OpenSavedScans(const std::vector<std::string>& aFiles) override;

    // The limit that a scan started now would use.
    std::int64_t GetFileSizeLimit() const;

    // The list as it stands (for tests and tools).
    int EntryCount() const { return static_cast<int>(FEntries.size()); }
    const TScanItemInfo& EntryInfo(int aIndex) const;
    std::int32_t EntryBusyIndex(int aIndex) const; // where its busy bar stands
    TDriveListItem* EntryWidget(int aIndex) const;
    QMenu* PopupMenu() const { return FPopupMenu; }
    // The entry that the drop-down menu acts on; null if it is gone.
    TDriveListItem* PopupEntry() const { return FPopupEntry; }

    QMenu* ScanFolderMenu() const { return FScanFolderMenu; }

signals:
    // The history work of a finished scan is done (kept or not, its growth shown): on the UI
    // thread, after the entry (if it is still there) was drawn again.
    void ScanKept(const QString& aPath);

public slots:
    void btnScanFolderClick();
    void btnScanFolderMenuClick();
    void miOpenSavedScanClick();
    void miSaveScanClick();
    void btnManageFoldersClick();
    void tbFileSizeChange();
    void ProgressTimerTimer();
    void ScanButtonClick(TDriveListItem* aItem);
    void CancelButtonClick(TDriveListItem* aItem);
    void PopupButtonClick(TDriveListItem* aItem);
    void DrivePopupMenuPopup();
    void miRescanClick();
    void miScanHereClick();
    void miRemoveClick();
    void miOpenClick();
    void miInfoClick();
    void miKeepHistoryClick(bool aChecked);
    // Asks first; says how it went only when some saved scan could not be removed.
    void miClearHistoryClick();
    // "Scan rules...": edits what scans leave out and keeps it in the settings.
    void miScanRulesClick();

protected:
    void hideEvent(QHideEvent* aEvent) override;
    // Folders dropped on the screen are added as "Scan Folder..." adds them, files are opened as
    // saved scans.
    void dragEnterEvent(QDragEnterEvent* aEvent) override;
    void dropEvent(QDropEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    // One list entry as shown: the model's entry, its widget and the texts it was made with.
    struct TEntry {
        TDriveEntry* Model = nullptr;     // owned by the model
        TDriveListItem* Widget = nullptr; // owned by the list
        QString Caption;
        QString Detail; // what the detail line says when no scan has something to say
    };

    // Creation (DrivesFrame.cpp).
    void FillMissingSources(); // the platform's own function for every member left empty
    QWidget* BuildDriveList(QWidget* aParent);
    QWidget* BuildBottomBand(QWidget* aParent);
    void BuildNotice();
    void BuildMenus();
    void ConnectControls();
    // The screen's content scrolls below this size.
    void UpdateContentMinimum();

    // The bottom band (DrivesBottomBand.cpp). Places its buttons and size control for the band's
    // width (one row or two), cutting the buttons' captions only when even two rows leave them
    // too little room.
    void LayOutBottomBand();
    int BottomButtonWidth(const TGradientButton* aButton, const QString& aCaption) const;
    void UpdateFileSizeLock();

    // The list (DrivesList.cpp).
    void FillDriveList();
    TEntry& AppendEntry(TDriveEntry& aModel, const QString& aCaption, const QString& aDetail, const QPixmap& aImage);
    // The entry of a picked folder: the listed one (with the notice that says so), or a new one.
    TEntry& AddFolderEntry(const std::string& aPicked);
    void RemoveEntry(TEntry* aEntry);
    TEntry* FindEntry(const TDriveListItem* aItem) const;
    TEntry* ViewOf(const TDriveEntry* aModel) const;
    void ShowNotice(const QString& aText);
    void ScrollToEntry(TDriveListItem* aItem);
    void UpdateTabOrder();

    // Scans and how an entry looks (DrivesScanning.cpp).
    void StartScan(TEntry& aEntry);
    // Keeps the entry's finished scan in the history on a worker thread and shows its growth.
    void KeepScan(TEntry& aEntry);
    // A folder of a finished scan was scanned again on the results screen.
    void ScanRefreshed(const TScanItemInfo& aItem);
    void ApplyItemStyle(TEntry& aEntry);
    void DrawScanProgress(TEntry& aEntry);
    void DrawUsedSpace(TEntry& aEntry);
    void DrawDetail(TEntry& aEntry);
    // The tool tip under an entry's warning: the first folders that could not be read, with why.
    static QString UnreadableDetails(const TScanItemInfo& aInfo);

    // Saved scans (DrivesSavedScans.cpp). A saved scan's file has been read (aOpened empty: it
    // could not be, for aError).
    void SavedScanRead(TDriveEntry* aModel, const std::shared_ptr<std::atomic<bool>>& aStop,
                       std::optional<TOpenedScan> aOpened, const std::string& aError);
    // What a saved scan's entry is called: its machine (or "Saved scan") and its moment.
    QString SavedScanCaption(const TDriveEntry& aModel) const;

    TDrivesFrameSources FSources;
    TSubscription FScanRefreshed;
    TDrivesModel FModel;
    std::vector<std::unique_ptr<TEntry>> FEntries; // the model's entries as shown, in its order
    QPointer<TDriveListItem> FPopupEntry;

    QScrollArea* FltScreen;
    QWidget* FltScreenContent;
    QWidget* FltBottom;
    QString FScanFolderCaption; // the bottom buttons' captions, shown cut when narrow
    QString FManageFoldersCaption;
    TComputerSummaryBand* FSummaryBand;
    QScrollArea* FDriveList;
    QWidget* FListContent;
    QVBoxLayout* FListLayout;
    TGradientButton* FbtnScanFolder;
    TGradientButton* FbtnScanFolderMenu; // the arrow that joins it: "Open Saved Scan..."
    QMenu* FScanFolderMenu;
    TGradientButton* FbtnManageFolders;
    QWidget* FltFileSize;
    QLabel* FtxtFileSize;
    QSlider* FtbFileSize;
    QMenu* FPopupMenu;
    QAction* FmiRescan;
    QAction* FmiScanHere;
    QAction* FmiRemove;
    QAction* FmiOpen;
    QAction* FmiInfo;
    QAction* FmiSaveScan;
    QAction* FmiKeepHistory;
    QAction* FmiClearHistory;
    QAction* FmiScanRules;
    QTimer* FProgressTimer;
    QLabel* FlbNotice;
    QTimer* FNoticeTimer;
};
