// SPDX-License-Identifier: GPL-3.0-or-later
// Saved scans on the drives screen: "Open Saved Scan...", files dropped or handed over, each read
// in the background into an entry of its own.
#include "ui/drives/DrivesFrame.h"

#include "engine/core/AppLog.h"
#include "engine/drives/DriveList.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/PathIcon.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"

#include <QFileInfo>
#include <QMenu>

#include <utility>

void TfrDrivesFrame::btnScanFolderMenuClick()
{
    FScanFolderMenu->popup(FbtnScanFolder->mapToGlobal(QPoint(0, FbtnScanFolder->height())));
}

void TfrDrivesFrame::miOpenSavedScanClick()
{
    std::string file;
    if (FSources.PickSavedScan && FSources.PickSavedScan(this, file) && !file.empty())
        OpenSavedScans({file});
}

QString TfrDrivesFrame::SavedScanCaption(const TDriveEntry& aModel) const
{
    QString machine = aModel.Info.SavedOn.empty() ? Tr("Saved scan") : QString::fromStdString(aModel.Info.SavedOn);
    const std::shared_ptr<TScanner>& scanner = aModel.Info.Scanner;
    if (!scanner || scanner->StartedAt() <= 0)
        return machine;
    return machine + QStringLiteral(" \u00b7 ") + SavedScanDayText(scanner->StartedAt());
}

void TfrDrivesFrame::OpenSavedScans(const std::vector<std::string>& aFiles)
{
    TDriveListItem* scrollTo = nullptr;
    for (const std::string& file : aFiles) {
        if (file.empty())
            continue;
        // A file opened before: its entry, not a second one.
        if (TEntry* listed = ViewOf(FModel.FindSavedScan(file))) {
            scrollTo = listed->Widget;
            ShowNotice(Tr("This saved scan is already in the list."));
            continue;
        }
        // The entry shows the file being read until its scan takes its place; another machine's
        // folder has the picture of a drive reached over the network.
        TDriveEntry& model = FModel.AddSavedScan(file);
        QPixmap image;
        GetDriveIcon(TDriveKind::dkNetwork, image);
        const TEntry& added =
            AppendEntry(model, Tr("Saved scan"), QFileInfo(QString::fromStdString(file)).fileName(), image);
        scrollTo = added.Widget;
        UpdateFileSizeLock();
        RunOnWorkerThread(
            this,
            [file, limit = GetFileSizeLimit(), stop = model.OpenStop] {
                TImportLimits limits;
                limits.Stop = stop.get();
                std::pair<std::optional<TOpenedScan>, std::string> result;
                result.first = OpenScanFile(file, limit, result.second, limits);
                return result;
            },
            [this, entry = &model, stop = model.OpenStop](std::pair<std::optional<TOpenedScan>, std::string> aResult) {
                SavedScanRead(entry, stop, std::move(aResult.first), aResult.second);
            });
    }
    if (scrollTo) {
        ScrollToEntry(scrollTo);
        scrollTo->ScanButton()->setFocus(Qt::OtherFocusReason);
    }
}

void TfrDrivesFrame::SavedScanRead(TDriveEntry* aModel, const std::shared_ptr<std::atomic<bool>>& aStop,
                                   std::optional<TOpenedScan> aOpened, const std::string& aError)
{
    // The entry may have been cancelled meanwhile: then it is gone, and so is its stop flag's owner.
    TEntry* entry = FModel.Holds(aModel, aStop) ? ViewOf(aModel) : nullptr;
    if (!entry || aStop->load())
        return;
    if (!aOpened) {
        const std::string file = aModel->Info.SavedFrom;
        RemoveEntry(entry);
        LogFailure("The saved scan " + file + " could not be opened: " + aError);
        TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
        TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The saved scan could not be opened", aError, {"OK"}, 1, "",
                                 state, true);
        return;
    }
    FModel.SavedScanOpened(*aModel, std::move(*aOpened)); // the next tick finishes the entry and keeps it
    entry->Caption = SavedScanCaption(*aModel);
    entry->Detail.clear();
    entry->Widget->setToolTip(QString::fromStdString(aModel->Info.SavedFrom));
}
