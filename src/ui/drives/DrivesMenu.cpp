// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down menu of a drives-list entry: rescan, scan a saved scan's folder here, remove,
// open, info, save the scan, the scan history's switch and clearing, and the scan rules.
#include "ui/drives/DrivesFrame.h"

#include "engine/app/AppSettings.h"
#include "engine/core/AppLog.h"
#include "engine/core/SavedScanPlace.h"
#include "engine/history/AppHistory.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/drives/ScanExport.h"
#include "ui/drives/ScanRulesDialog.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiTranslation.h"

#include <QAction>
#include <QDate>
#include <QMenu>

#include <optional>
#include <utility>

// The widget is remembered because the menu's actions run later and look up their entry through
// FPopupEntry. The menu opens just below the entry's drop-down button.
void TfrDrivesFrame::PopupButtonClick(TDriveListItem* aItem)
{
    if (!FindEntry(aItem))
        return;
    FPopupEntry = aItem;
    const QWidget* button = aItem->PopupButton();
    FPopupMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Re-computes the menu from the entry's current state every time it opens. A saved scan swaps
// Rescan for Scan Here and hides Open and Info.
void TfrDrivesFrame::DrivePopupMenuPopup()
{
    TranslateMenuItems(FPopupMenu);
    const TEntry* entry = FindEntry(FPopupEntry);
    const TEntryMenu menu = MenuOf(entry ? entry->Model : nullptr);
    FmiRescan->setVisible(!menu.Saved);
    FmiRescan->setEnabled(menu.Rescan);
    FmiScanHere->setVisible(menu.Saved);
    FmiScanHere->setEnabled(menu.ScanHere);
    // The tool tip explains a disabled Scan Here only once the file has been read, that is, when
    // OpenStop is empty.
    FmiScanHere->setToolTip(menu.Saved && !menu.ScanHere && !entry->Model->OpenStop
                                ? QString::fromStdString(SavedScanFolderAbsence(entry->Model->Info))
                                : QString());
    FmiRemove->setEnabled(menu.Remove);
    FmiOpen->setVisible(!menu.Saved);
    FmiOpen->setEnabled(menu.OpenAndInfo);
    FmiInfo->setVisible(!menu.Saved);
    FmiInfo->setEnabled(menu.OpenAndInfo);
    // Save Scan appears only when a SaveScan source is given.
    FmiSaveScan->setVisible(static_cast<bool>(FSources.SaveScan));
    FmiSaveScan->setEnabled(menu.SaveScan);
    FmiKeepHistory->setChecked(AppSettings().KeepHistory());
}

void TfrDrivesFrame::miRescanClick()
{
    // The entry and MenuOf are checked again at click time, since a scan may finish or the entry
    // may go while the menu is open.
    if (TEntry* entry = FindEntry(FPopupEntry); entry && MenuOf(entry->Model).Rescan)
        StartScan(*entry);
}

void TfrDrivesFrame::miScanHereClick()
{
    const TEntry* entry = FindEntry(FPopupEntry);
    if (!entry || !MenuOf(entry->Model).ScanHere)
        return;
    // The saved scan stays as it is; the folder gets an entry (or its own) and a scan of its own.
    AddAndScanFolders({entry->Model->Info.Path});
}

void TfrDrivesFrame::miRemoveClick()
{
    if (TEntry* entry = FindEntry(FPopupEntry); entry && MenuOf(entry->Model).Remove)
        RemoveEntry(entry);
}

void TfrDrivesFrame::miOpenClick()
{
    if (const TEntry* entry = FindEntry(FPopupEntry); entry && MenuOf(entry->Model).OpenAndInfo)
        FSources.OpenPath(entry->Model->Info.Path);
}

void TfrDrivesFrame::miInfoClick()
{
    if (const TEntry* entry = FindEntry(FPopupEntry); entry && MenuOf(entry->Model).OpenAndInfo)
        FSources.ShowPathInfo(entry->Model->Info.Path);
}

// Needs both the save and the file-picking sources. The suggested name is built from the path and
// today's date in ISO form, and the file count is read before the picker opens.
void TfrDrivesFrame::miSaveScanClick()
{
    const TEntry* entry = FindEntry(FPopupEntry);
    if (!entry || !FSources.SaveScan || !FSources.PickSaveFile || !MenuOf(entry->Model).SaveScan)
        return;
    const std::string path = entry->Model->Info.Path;
    const std::string suggested = SuggestedScanFileName(path, QDate::currentDate().toString(Qt::ISODate).toStdString());
    const std::uint64_t files = FModel.ScanCounts(*entry->Model).FFiles;
    std::string file;
    if (!FSources.PickSaveFile(this, suggested, file) || file.empty())
        return;
    // The notice is shown only when saving reports success.
    if (FSources.SaveScan(this, entry->Model->Info.Scanner, path, file, files))
        ShowNotice(ScanSavedNotice(file));
}

void TfrDrivesFrame::miScanRulesClick()
{
    // An empty optional means the dialog was dismissed, and the rules stay unchanged. Otherwise
    // they are stored and saved at once.
    if (std::optional<TScanRules> rules = TfmScanRulesDialog::Edit(AppSettings().ScanRules(), this)) {
        AppSettings().SetScanRules(std::move(*rules));
        AppSettings().SaveSettings();
    }
}

void TfrDrivesFrame::miKeepHistoryClick(bool aChecked)
{
    AppSettings().SetKeepHistory(aChecked);
    AppSettings().SaveSettings();
}

void TfrDrivesFrame::miClearHistoryClick()
{
    // Any result other than 1 leaves the history untouched.
    if (TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation,
                                  "Remove every scan kept in the scan history? Later scans can then no longer be "
                                  "compared with them.",
                                  {"Yes", "No"}, 2, false) != 1)
        return;
    std::string error;
    // Clear returns true on success. On failure its error text is both logged and shown.
    if (AppScanHistory()->Clear(error))
        return;
    LogFailure("The scan history could not be cleared: " + error);
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The scan history could not be cleared", error, {"OK"}, 1, "", state,
                             true);
}
